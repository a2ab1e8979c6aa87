// The full-package installer: checksum, closing processes, handing the package over, rollback. Qt's
// offscreen platform has no desktop opener, so the package always reaches the fallback program, a
// recording stand-in here.
#include "InstallerTestSupport.h"

#include "installer/VumoUpgradeFullInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace InstallerTest;

namespace {

constexpr int kWaitMs = 60000;
const QByteArray kContent("The quick brown fox jumps over the lazy dog");
const QString kUpperMd5 = QStringLiteral("9E107D9D372BB6826BD81D3542A419D6");

enum class Md5 { Upper, Lower };

struct Outcome
{
    int code = 0;
    int subCode = 0;
};

} // namespace

Q_DECLARE_METATYPE(Md5)

class TestFullInstaller : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString recordPath() const { return dir.filePath(QStringLiteral("record")); }
    QString packagePath(const QString &name) const { return dir.filePath(QStringLiteral("pkg/") + name); }

    void writePackage(const QString &name)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("pkg")));
        QFile file(packagePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kContent);
    }

    static void prepare(VumoUpgradeFullInstaller &installer, const QString &md5)
    {
        installer.setPkgMd5(md5);
        installer.setInstalledApplicationDirPath(QStringLiteral("/opt/TamoVideoConference.app"));
        installer.setProcessesShouldKill({QStringLiteral("VumoRecord"), QStringLiteral("TamoVideoConference")});
    }

    static Outcome waitForResult(QSignalSpy &finished)
    {
        if (!finished.wait(kWaitMs) && finished.isEmpty())
            return {-1, -1};
        return {finished.first().at(0).toInt(), finished.first().at(1).toInt()};
    }

private slots:
    void initTestCase()
    {
        LogFile::instance();
        qputenv("VUMO_TEST_RECORD", QFile::encodeName(recordPath()));
        qputenv("VUMO_UPGRADE_KILLALL", QFile::encodeName(recorderPath()));
        qputenv("VUMO_UPGRADE_OPEN", QFile::encodeName(recorderPath()));
        qputenv("VUMO_UPGRADE_CP", QFile::encodeName(recorderPath()));
    }

    void init()
    {
        QFile::remove(recordPath());
        qunsetenv("VUMO_TEST_EXIT_CODE");
    }

    void installResults_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("present");
        QTest::addColumn<Md5>("md5");
        QTest::addColumn<QByteArray>("openExitCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<bool>("begins");
        QTest::addColumn<int>("checkLogged");

        QTest::newRow("matching md5, opened") << "app_1001.tar.gz" << true << Md5::Upper << QByteArray("0")
                                              << int(VumoUpgradeInstaller::InstallSucceeded) << 0 << true << 0;
        QTest::newRow("lower-case md5 never matches") << "app_1001.tar.gz" << true << Md5::Lower << QByteArray("0")
                                                      << int(VumoUpgradeInstaller::HashCompareFailed) << -1 << false << -1;
        QTest::newRow("missing package") << "app_1001.tar.gz" << false << Md5::Upper << QByteArray("0")
                                         << int(VumoUpgradeInstaller::PackageNotExist) << -1 << false << -2;
        // A fallback that ran and failed has not opened the package.
        QTest::newRow("fallback exits 1") << "app_1001.zip" << true << Md5::Upper << QByteArray("1")
                                          << int(VumoUpgradeInstaller::DetachProcessFailed) << 1 << true << 0;
        QTest::newRow("debian package") << "app_1001.deb" << true << Md5::Upper << QByteArray("0")
                                        << int(VumoUpgradeInstaller::InstallSucceeded) << 0 << true << 0;
        // No opener is registered for it on a Debian desktop: refused before anything is closed.
        QTest::newRow("AppImage") << "app_1001.AppImage" << true << Md5::Upper << QByteArray("0")
                                  << int(VumoUpgradeInstaller::DetachProcessFailed) << -3 << false << 0;
    }

    // One result per run; the processes are closed and the package handed over only after a good
    // checksum. The check's finding is logged as the number support staff know.
    void installResults()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, present);
        QFETCH(Md5, md5);
        QFETCH(QByteArray, openExitCode);
        QFETCH(int, code);
        QFETCH(int, subCode);
        QFETCH(bool, begins);
        QFETCH(int, checkLogged);
        const qint64 mark = LogFile::instance().mark();
        if (present)
            writePackage(fileName);
        const ScopedEnv exitCode("VUMO_TEST_EXIT_CODE", openExitCode);
        VumoUpgradeFullInstaller installer;
        prepare(installer, md5 == Md5::Upper ? kUpperMd5 : kUpperMd5.toLower());
        QSignalSpy began(&installer, &VumoUpgradeInstaller::installBegin);
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);

        installer.install(packagePath(fileName), {});
        const Outcome outcome = waitForResult(finished);

        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.subCode, subCode);
        QCOMPARE(began.size(), begins ? 1 : 0);
        QVERIFY(LogFile::instance().messagesUntilMarker(mark).contains(
            QStringLiteral("[Upgrade][void VumoUpgradeFullInstaller::onCheckSumFinished()] %1").arg(checkLogged)));
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
        QList<QStringList> records = RecordFile(recordPath()).records();
        if (begins) {
            // The opener gets the checked file itself under its own name, in a folder of its own.
            QCOMPARE(records.size(), 3);
            const QString handedOn = records.takeLast().value(1);
            QCOMPARE(QFileInfo(handedOn).fileName(), fileName);
            QVERIFY(QFileInfo(handedOn).absolutePath() != QFileInfo(packagePath(fileName)).absolutePath());
            QCOMPARE(readFile(handedOn), kContent);
        }
        const QList<QStringList> expected =
            begins ? QList<QStringList>{{recorderPath(), "-9", "--", "VumoRecord"},
                                        {recorderPath(), "-9", "--", "TamoVideoConference"}}
                   : QList<QStringList>{};
        QCOMPARE(records, expected);
        QVERIFY(installer.canCancel());
        QFile::remove(packagePath(fileName));
    }

    // Another user who may rename in the package's folder swaps their file in right after the package
    // was read for the checksum: what is handed on is still the file that was checked.
    void packageSwappedAfterTheChecksumIsNotHandedOn()
    {
        const QString folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        const QString name = QStringLiteral("app_1001.tar.gz");
        writeFile(folder + QLatin1Char('/') + name, kContent);
        writeFile(dir.filePath(QStringLiteral("evil")), "EVIL PACKAGE");
        PackageSwapper swapper;
        if (!swapper.start(folder, name, dir.filePath(QStringLiteral("evil"))))
            QSKIP("only root can race as another user here");
        VumoUpgradeFullInstaller installer;
        prepare(installer, kUpperMd5);
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);

        installer.install(folder + QLatin1Char('/') + name, {});
        const Outcome outcome = waitForResult(finished);

        QVERIFY(swapper.finish());
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("EVIL PACKAGE"));
        QCOMPARE(outcome.code, int(VumoUpgradeInstaller::InstallSucceeded));
        const QList<QStringList> records = RecordFile(recordPath()).records();
        QCOMPARE(records.size(), 3);
        const QString handedOn = records.last().value(1);
        QCOMPARE(readFile(handedOn), kContent);
        QDir(QFileInfo(handedOn).absolutePath()).removeRecursively();
    }

    void abortDuringChecksum_data()
    {
        QTest::addColumn<Md5>("md5");
        QTest::newRow("checksum passes") << Md5::Upper;
        QTest::newRow("checksum fails") << Md5::Lower;
    }

    // The abort is looked at first: nothing is closed or opened, and the run ends aborted.
    void abortDuringChecksum()
    {
        QFETCH(Md5, md5);
        writePackage(QStringLiteral("app.tar.gz"));
        VumoUpgradeFullInstaller installer;
        prepare(installer, md5 == Md5::Upper ? kUpperMd5 : kUpperMd5.toLower());
        QSignalSpy began(&installer, &VumoUpgradeInstaller::installBegin);
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);

        installer.install(packagePath(QStringLiteral("app.tar.gz")), {});
        QVERIFY(installer.canCancel());
        installer.abort();
        const Outcome outcome = waitForResult(finished);

        QCOMPARE(outcome.code, int(VumoUpgradeInstaller::InstallAborted));
        QCOMPARE(outcome.subCode, -1);
        QCOMPARE(began.size(), 0);
        QVERIFY(!RecordFile(recordPath()).exists());
    }

    // While the package is being handed over the run cannot be cancelled, and an abort changes nothing.
    void openingCannotBeCancelled()
    {
        writePackage(QStringLiteral("app.tar.gz"));
        const QString release = dir.filePath(QStringLiteral("release"));
        const QString opener = dir.filePath(QStringLiteral("slow-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\n").arg(release).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const ScopedEnv open("VUMO_UPGRADE_OPEN", QFile::encodeName(opener));
        VumoUpgradeFullInstaller installer;
        prepare(installer, kUpperMd5);
        QSignalSpy began(&installer, &VumoUpgradeInstaller::installBegin);
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);

        installer.install(packagePath(QStringLiteral("app.tar.gz")), {});
        QVERIFY(began.wait(kWaitMs));
        QVERIFY(!installer.canCancel());
        installer.abort();
        QVERIFY(!installer.isAbortActived());
        QFile(release).open(QIODevice::WriteOnly);
        const Outcome outcome = waitForResult(finished);

        QCOMPARE(outcome.code, int(VumoUpgradeInstaller::InstallSucceeded));
        QVERIFY(installer.canCancel());
    }

    void rollback_data()
    {
        QTest::addColumn<QByteArray>("copyExitCode");
        QTest::addColumn<bool>("targetIsBackup");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("copies");
        QTest::newRow("first copy works") << QByteArray("0") << false << int(VumoUpgradeInstaller::RollbackSucceeded) << 1;
        QTest::newRow("five failed copies") << QByteArray("1") << false << int(VumoUpgradeInstaller::RollbackFailed) << 5;
        QTest::newRow("target is the backup") << QByteArray("0") << true << int(VumoUpgradeInstaller::RollbackFailed) << 0;
    }

    // The backup is the bundle the updater runs from, two levels above its folder.
    void rollback()
    {
        QFETCH(QByteArray, copyExitCode);
        QFETCH(bool, targetIsBackup);
        QFETCH(int, code);
        QFETCH(int, copies);
        const QString backup = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
        const QString target = targetIsBackup ? QDir(backup).absolutePath() : dir.filePath(QStringLiteral("installed"));
        const ScopedEnv exitCode("VUMO_TEST_EXIT_CODE", copyExitCode);
        VumoUpgradeFullInstaller installer;
        installer.setInstalledApplicationDirPath(target);
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);

        installer.rollback();
        const Outcome outcome = waitForResult(finished);

        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.subCode, code == VumoUpgradeInstaller::RollbackSucceeded ? 0 : -1);
        int copyRuns = 0;
        for (const QStringList &record : RecordFile(recordPath()).records())
            copyRuns += record.value(1) == QStringLiteral("-R");
        QCOMPARE(copyRuns, copies);
        QVERIFY(QFileInfo(QCoreApplication::applicationFilePath()).exists());
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestFullInstaller test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_full_installer.moc"
