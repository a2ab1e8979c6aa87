// The incremental installer's matching, finishing and abort rules, each in a real run from a staging
// bundle.
#include "IncrementFixture.h"
#include "InstallerTestSupport.h"

#include "installer/VumoIncrementTasks.h"
#include "installer/VumoUpgradeIncrementInstaller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int kSucceeded = 300, kInstallAborted = 301, kRollbackFailed = 302, kRollbackSucceeded = 303, kHashCompareFailed = 401, kChmodAppFailed = 501;

} // namespace

using InstallerTest::PackageSwapper;
using InstallerTest::readFile;

class TestIncrementRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { umask(022); }

    void simplizeFileFolderDropsOneSeparatorAtEachEnd_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("simple");
        QTest::newRow("both ends") << "/Contents/Resources/" << "Contents/Resources";
        QTest::newRow("only one each") << "//Contents//" << "/Contents/";
        QTest::newRow("root") << "/" << "";
        QTest::newRow("plain") << "Contents" << "Contents";
        QTest::newRow("empty") << "" << "";
    }

    void simplizeFileFolderDropsOneSeparatorAtEachEnd()
    {
        QFETCH(QString, folder);
        QFETCH(QString, simple);
        QCOMPARE(VumoUpgradeIncrementInstaller::simplizeFileFolder(folder), simple);
    }

    // Two files of one name: each takes the entry of its own folder, and an earlier entry of that name
    // for another folder is logged. An erase of a missing file and an upgrade into missing folders
    // both count as done.
    void entriesMatchByFolderAndName()
    {
        IncrementFixture fixture;
        fixture.archive = {archiveFile("Contents/Resources/a/dup.txt", "in a\n"),
                           archiveFile("Contents/Resources/b/dup.txt", "in b\n"),
                           archiveFile("Contents/Resources/gone.txt", "unused\n"),
                           archiveFile("Contents/Resources/deep/er/x.txt", "deep\n")};
        fixture.fileList = {listEntry(4, "dup.txt", "Contents\\Resources\\b"),
                            listEntry(1, "dup.txt", "\\Contents\\Resources\\a\\"),
                            listEntry(2, "gone.txt", "Contents/Resources"),
                            listEntry(4, "x.txt", "Contents/Resources/deep/er")};
        QVERIFY(fixture.writePackage());
        const IncrementFixture::Result result = fixture.run(fixture.packageMd5());
        QCOMPARE(result.code, kSucceeded);
        const QString resources = fixture.installed() + QStringLiteral("/Contents/Resources/");
        QCOMPARE(readFile(resources + "a/dup.txt"), QByteArray("in a\n"));
        QCOMPARE(readFile(resources + "b/dup.txt"), QByteArray("in b\n"));
        QCOMPARE(readFile(resources + "deep/er/x.txt"), QByteArray("deep\n"));
        QVERIFY(!QFile::exists(resources + "gone.txt"));
        QVERIFY2(result.log.contains(
                     QStringLiteral("find file have same name, name:dup.txt, folder:Contents/Resources/b")),
                 qPrintable(result.log));
    }

    // The fourth program cannot be made runnable: its index is the sub-code, the earlier three got
    // 0755 and the application is not started.
    void fourthExecutableFailingGivesMinusThree()
    {
        IncrementFixture fixture;
        fixture.useStandardPackage();
        QVERIFY(fixture.writePackage());
        QVERIFY(QFile::remove(fixture.installed() + QStringLiteral("/Contents/Report/VumoErrorReport")));
        const IncrementFixture::Result result = fixture.run(fixture.packageMd5());
        QCOMPARE(result.code, kChmodAppFailed);
        QCOMPARE(result.subCode, -3);
        struct stat status {};
        QCOMPARE(stat(QFile::encodeName(fixture.installed() + "/Contents/Record/VumoRecord").constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0755));
        QVERIFY(!QFile::exists(fixture.openRecord()));
    }

    // A successful run starts the installed application through the open program.
    void successRelaunchesInstalledApplication()
    {
        IncrementFixture fixture;
        fixture.useStandardPackage();
        QVERIFY(fixture.writePackage());
        QCOMPARE(fixture.run(fixture.packageMd5()).code, kSucceeded);
        const QByteArray record = readFile(fixture.openRecord());
        QVERIFY2(record.contains(QByteArray("-a\0", 3)
                                 + QFile::encodeName(fixture.installed() + "/Contents/MacOS/TamoVideoConference")),
                 record.constData());
    }

    // Started from the installed bundle itself there is no backup: the rollback removes nothing and
    // fails, leaving the files the apply wrote.
    void rollbackFromTheInstalledBundleItselfRemovesNothing()
    {
        IncrementFixture fixture;
        fixture.archive = {archiveFile("Contents/Resources/version.txt", "1001\n")};
        fixture.fileList = {listEntry(1, "version.txt", "../../escaped"),
                            listEntry(4, "version.txt", "Contents/Resources")};
        QVERIFY(fixture.writePackage());
        const IncrementFixture::Result result = fixture.run(fixture.packageMd5(), {}, {}, {}, fixture.staging());
        QCOMPARE(result.code, kRollbackFailed);
        QCOMPARE(result.subCode, -1);
        QCOMPARE(readFile(fixture.staging() + QStringLiteral("/Contents/Resources/version.txt")), QByteArray("1001\n"));
        QCOMPARE(snapshotTree(fixture.staging()).size(), fixture.oldTree.size());
    }

    // A run that failed before applying anything rolls back at once, touching no file.
    void emptyAppliedListRollsBackAtOnce()
    {
        IncrementFixture fixture;
        fixture.archive = {archiveFile("Contents/Resources/version.txt", "1001\n")};
        fixture.fileList = {listEntry(4, "version.txt", "..\\..\\escaped")};
        QVERIFY(fixture.writePackage());
        const IncrementFixture::Result result = fixture.run(fixture.packageMd5());
        QCOMPARE(result.code, kRollbackSucceeded);
        QVERIFY2(!result.log.contains(QStringLiteral("ready rollback /")), qPrintable(result.log));
        QCOMPARE(snapshotTree(fixture.installed()), fixture.oldTree);
    }

    // An upgrade replaces the old file only with a complete new one: when the new copy fails the old
    // file is still there, untouched, and nothing is left for the rollback. The copy fails here because
    // the unpacked "file" is a folder.
    void failedUpgradeKeepsTheOldFile()
    {
        QTemporaryDir root;
        const QString unpacked = root.filePath(QStringLiteral("unpacked"));
        const QString bundle = root.filePath(QStringLiteral("bundle"));
        QVERIFY(QDir().mkpath(unpacked + QStringLiteral("/Contents/Resources/version.txt")));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
        QFile old(bundle + QStringLiteral("/Contents/Resources/version.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("1000\n");
        old.close();
        Vumo::Upgrade::VumoOnlineVersionInfo entry;
        entry.operation = 4;
        entry.name = QStringLiteral("version.txt");
        entry.folder = QStringLiteral("Contents/Resources");

        VumoUpgradeIncrementInstaller installer;
        const VumoApplyResult result = VumoIncrementTasks::applyFiles(
            &installer, {unpacked + QStringLiteral("/Contents/Resources/version.txt")}, {entry}, bundle, unpacked);
        QVERIFY(!result.first);
        QCOMPARE(result.second, VumoVersionList());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("1000\n"));
        QCOMPARE(QDir(bundle + QStringLiteral("/Contents/Resources")).entryList(QDir::AllEntries | QDir::Hidden
                                                                                 | QDir::NoDotAndDotDot),
                 QStringList{"version.txt"});
    }

    // A file-by-file restore that keeps failing is tried five times, then the whole bundle five
    // times, killing the client's processes after each failed try. The restore fails here because the
    // backup holds a folder where the entry's file should be, and the whole-bundle copy exits with 1.
    void rollbackTriesFiveFilePassesThenFiveWholeCopies()
    {
        InstallerTest::LogFile::instance();
        QTemporaryDir root;
        const QString backup = root.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString target = root.filePath(QStringLiteral("installed/TamoVideoConference.app"));
        QVERIFY(QDir().mkpath(backup + QStringLiteral("/Contents/Resources/version.txt")));
        InstallerTest::writeFile(target + QStringLiteral("/Contents/Resources/version.txt"), "1001\n");
        Vumo::Upgrade::VumoOnlineVersionInfo entry;
        entry.operation = 4;
        entry.name = QStringLiteral("version.txt");
        entry.folder = QStringLiteral("Contents/Resources");
        const QTemporaryDir records;
        const QString record = records.filePath(QStringLiteral("programs.rec"));
        const InstallerTest::ScopedEnv recordEnv("VUMO_TEST_RECORD", QFile::encodeName(record));
        const InstallerTest::ScopedEnv cp("VUMO_UPGRADE_CP", QFile::encodeName(InstallerTest::recorderPath()));
        const InstallerTest::ScopedEnv killall("VUMO_UPGRADE_KILLALL", QFile::encodeName(InstallerTest::recorderPath()));
        const InstallerTest::ScopedEnv code("VUMO_TEST_EXIT_CODE", "1");
        VumoUpgradeIncrementInstaller installer;
        installer.setProcessesShouldKill({QStringLiteral("TamoVideoConference")});
        const qint64 mark = InstallerTest::LogFile::instance().mark();

        QVERIFY(!VumoIncrementTasks::rollbackFiles(&installer, backup, target, {entry}));

        const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark);
        QCOMPARE(log.filter(QStringLiteral("rollbackFiles")).filter(QStringLiteral("try rollback")).size(), 5);
        QCOMPARE(log.filter(QStringLiteral("restoreWholeBundle")).filter(QStringLiteral("try rollback")).size(), 5);
        QCOMPARE(log.filter(QStringLiteral("[Upgrade Increment Installer][bool VumoUpgradeInstaller::restoreWholeBundle"))
                     .filter(QStringLiteral("copy dir return code:1")).size(), 5);
        int copies = 0, kills = 0;
        for (const QStringList &argv : InstallerTest::RecordFile(record).records()) {
            copies += argv.value(1) == QStringLiteral("-R");
            kills += argv.value(1) == QStringLiteral("-9");
        }
        QCOMPARE(copies, 5);
        QCOMPARE(kills, 10);
    }

    // Another user who may rename in the package's folder swaps their archive in right after the
    // package was read for the checksum: what is unpacked is still the archive that was checked.
    void packageSwappedAfterTheChecksumIsNotUnpacked()
    {
        IncrementFixture fixture;
        fixture.useStandardPackage();
        const QJsonArray standard = fixture.archive;
        fixture.archive.replace(0, archiveFile("Contents/Resources/version.txt", "EVIL PACKAGE\n"));
        QVERIFY(fixture.writePackage());
        const QString evil = fixture.root() + QStringLiteral("/evil.zip");
        QVERIFY(QFile::rename(fixture.packagePath(), evil));
        fixture.archive = standard;
        QVERIFY(fixture.writePackage());
        const QString folder = QFileInfo(fixture.packagePath()).absolutePath();
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        const QString md5 = fixture.packageMd5();
        PackageSwapper swapper;
        if (!swapper.start(folder, QFileInfo(fixture.packagePath()).fileName(), evil))
            QSKIP("only root can race as another user here");

        const IncrementFixture::Result result = fixture.run(md5);

        QVERIFY(swapper.finish());
        QCOMPARE(result.code, kSucceeded);
        const TreeSnapshot after = snapshotTree(fixture.installed());
        QVERIFY2(after == fixture.newTree, qPrintable(describeDifference(after, fixture.newTree)));
    }

    // An abort during the check: after a passed check the run ends as aborted before any work; a
    // failed check reports its failure.
    void abortDuringCheck_data()
    {
        QTest::addColumn<bool>("wrongMd5");
        QTest::addColumn<int>("code");
        QTest::newRow("check passes") << false << kInstallAborted;
        QTest::newRow("check fails") << true << kHashCompareFailed;
    }

    void abortDuringCheck()
    {
        QFETCH(bool, wrongMd5);
        QFETCH(int, code);
        IncrementFixture fixture;
        fixture.useStandardPackage();
        QVERIFY(fixture.writePackage());
        const QString md5 = wrongMd5 ? QStringLiteral("00000000000000000000000000000000") : fixture.packageMd5();
        const IncrementFixture::Result result = fixture.run(md5, {}, QStringLiteral("abort-now"));
        QCOMPARE(result.code, code);
        QCOMPARE(result.subCode, -1);
        QVERIFY(!result.began);
        QCOMPARE(snapshotTree(fixture.installed()), fixture.oldTree);
    }
};

QTEST_GUILESS_MAIN(TestIncrementRules)
#include "tst_increment_rules.moc"
