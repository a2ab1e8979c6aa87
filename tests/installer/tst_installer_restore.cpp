// Copying trees that hold links, and the whole-bundle rollback.
#include "InstallerTestSupport.h"
#include "TreeSnapshot.h"

#include "VumoLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace InstallerTest;

namespace {

QByteArray linkText(const QString &path)
{
    char text[4096];
    const ssize_t length = readlink(QFile::encodeName(path).constData(), text, sizeof(text));
    return length < 0 ? QByteArray() : QByteArray(text, int(length));
}

void makeLink(const QByteArray &text, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QCOMPARE(symlink(text.constData(), QFile::encodeName(path).constData()), 0);
}

// Every entry below root, links not followed, relative to root, sorted.
QStringList entriesBelow(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// A bundle with an executable, a library reached through a relative link, and a folder link.
void makeBundle(const QString &root, const QByteArray &version)
{
    writeFile(root + QStringLiteral("/Contents/MacOS/TamoVideoConference"), version);
    writeFile(root + QStringLiteral("/Contents/Frameworks/libA.so.1"), version);
    makeLink("libA.so.1", root + QStringLiteral("/Contents/Frameworks/libA.so"));
    makeLink("Frameworks", root + QStringLiteral("/Contents/Libraries"));
}

const QStringList kBundleEntries{"Contents",
                                 "Contents/Frameworks",
                                 "Contents/Frameworks/libA.so",
                                 "Contents/Frameworks/libA.so.1",
                                 "Contents/Libraries",
                                 "Contents/MacOS",
                                 "Contents/MacOS/TamoVideoConference"};

} // namespace

class TestInstallerRestore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir records;
    QString recordPath() const { return records.filePath(QStringLiteral("cp-record")); }

private slots:
    void initTestCase()
    {
        LogFile::instance();
        qputenv("VUMO_TEST_RECORD", QFile::encodeName(recordPath()));
    }

    void init()
    {
        QFile::remove(recordPath());
        qunsetenv("VUMO_UPGRADE_CP");
    }

    // A link is copied as a link with the same text; a link to a folder above is not entered, so the
    // copy cannot run away into the tree it copies.
    void copyFolderCopiesLinksAsLinks()
    {
        const QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        writeFile(from + QStringLiteral("/a.txt"), "a");
        writeFile(from + QStringLiteral("/sub/b.txt"), "b");
        makeLink("..", from + QStringLiteral("/sub/up"));
        makeLink("a.txt", from + QStringLiteral("/alias.txt"));
        makeLink("no-such-file", from + QStringLiteral("/dangling"));
        makeLink(QFile::encodeName(dir.path()), from + QStringLiteral("/outside"));

        QVERIFY(VumoUpgradeInstaller::copyFolder(from, to, {}, false, false));

        QCOMPARE(entriesBelow(to), (QStringList{"a.txt", "alias.txt", "dangling", "outside", "sub", "sub/b.txt",
                                                "sub/up"}));
        QCOMPARE(linkText(to + QStringLiteral("/sub/up")), QByteArray(".."));
        QCOMPARE(linkText(to + QStringLiteral("/alias.txt")), QByteArray("a.txt"));
        QCOMPARE(linkText(to + QStringLiteral("/dangling")), QByteArray("no-such-file"));
        QCOMPARE(linkText(to + QStringLiteral("/outside")), QFile::encodeName(dir.path()));
        QCOMPARE(readFile(to + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    }

    // The name rule treats a link like a file; an existing target is never replaced.
    void copyFolderFiltersAndKeepsExistingLinks()
    {
        const QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        makeLink("x", from + QStringLiteral("/keep"));
        makeLink("y", from + QStringLiteral("/skip"));
        QVERIFY(VumoUpgradeInstaller::copyFolder(from, to, {"keep"}, false, false));
        QCOMPARE(entriesBelow(to), QStringList{"keep"});
        QVERIFY(!VumoUpgradeInstaller::copyFolder(from, to, {"keep"}, false, false));
        QCOMPARE(linkText(to + QStringLiteral("/keep")), QByteArray("x"));
    }

    // The target becomes exactly the backup: files the package appended go, modes it changed come
    // back, links stay links, and nothing is left beside the target.
    void restoreMakesTheTargetTheBackup_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("existing target") << true;
        QTest::newRow("missing target") << false;
    }

    void restoreMakesTheTargetTheBackup()
    {
        QFETCH(bool, targetExists);
        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString target = dir.filePath(QStringLiteral("installed/TamoVideoConference.app"));
        makeBundle(backup, "old");
        QFile::setPermissions(backup + QStringLiteral("/Contents/MacOS/TamoVideoConference"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (targetExists) {
            makeBundle(target, "half-new");
            writeFile(target + QStringLiteral("/Contents/Appended/new.txt"), "new");
            QFile::setPermissions(target + QStringLiteral("/Contents/MacOS/TamoVideoConference"),
                                  QFileDevice::ReadOwner);
        }
        PlainInstaller installer;

        QVERIFY(installer.restoreWholeBundle(VumoLogModule::Installer, backup, target));

        QCOMPARE(entriesBelow(target), kBundleEntries);
        QCOMPARE(QFileInfo(target).permissions(), QFileInfo(backup).permissions());
        QVERIFY2(snapshotTree(target) == snapshotTree(backup),
                 qPrintable(describeDifference(snapshotTree(target), snapshotTree(backup))));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("installed"))).entryList(QDir::AllEntries | QDir::Hidden
                                                                           | QDir::NoDotAndDotDot),
                 QStringList{"TamoVideoConference.app"});
    }

    // Only a copy that exited with 0 replaces the target, and then the whole of it; a try that copied
    // nothing, half or everything but failed leaves the target as it was. Five tries, then failure.
    void restoreReplacesTheTargetOnlyWithACompleteCopy_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<QByteArray>("copies");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("tries");
        QTest::newRow("complete copy, exit 0") << QByteArray("0") << QByteArray("all") << true << 1;
        QTest::newRow("nothing copied, exit 1") << QByteArray("1") << QByteArray("none") << false << 5;
        QTest::newRow("half copied, exit 1") << QByteArray("1") << QByteArray("part") << false << 5;
        QTest::newRow("all copied, exit 1") << QByteArray("1") << QByteArray("all") << false << 5;
    }

    void restoreReplacesTheTargetOnlyWithACompleteCopy()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(QByteArray, copies);
        QFETCH(bool, expected);
        QFETCH(int, tries);
        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString target = dir.filePath(QStringLiteral("installed/TamoVideoConference.app"));
        makeBundle(backup, "old");
        makeBundle(target, "half-new");
        writeFile(target + QStringLiteral("/stale"), "x");
        const TreeSnapshot before = snapshotTree(target);
        const QString copier = dir.filePath(QStringLiteral("copier.sh"));
        writeFile(copier, "#!/bin/sh\n\"" + QFile::encodeName(recorderPath()) + "\" \"$@\"; code=$?\n"
                          "case \"$VUMO_TEST_COPY\" in\n"
                          "all) cp \"$@\" ;;\n"
                          "part) mkdir -p \"$4/Contents/MacOS\" && cp \"$3/Contents/MacOS/TamoVideoConference\" "
                          "\"$4/Contents/MacOS/\" ;;\n"
                          "esac\nexit $code\n");
        QFile::setPermissions(copier, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const ScopedEnv cp("VUMO_UPGRADE_CP", QFile::encodeName(copier));
        const ScopedEnv code("VUMO_TEST_EXIT_CODE", exitCode);
        const ScopedEnv copy("VUMO_TEST_COPY", copies);
        PlainInstaller installer;

        QCOMPARE(installer.restoreWholeBundle(VumoLogModule::Installer, backup, target), expected);

        const QList<QStringList> runs = RecordFile(recordPath()).records();
        QCOMPARE(runs.size(), tries);
        QCOMPARE(runs.first().mid(1, 3), (QStringList{"-R", "-p", backup + "/."}));
        if (expected)
            QVERIFY(snapshotTree(target) == snapshotTree(backup));
        else
            QVERIFY2(snapshotTree(target) == before, qPrintable(describeDifference(snapshotTree(target), before)));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("installed"))).entryList(QDir::AllEntries | QDir::Hidden
                                                                           | QDir::NoDotAndDotDot),
                 QStringList{"TamoVideoConference.app"});
    }

    // A disk that fills up during the copy fails every try and leaves the target as it was. The
    // installed folder is a small file system of its own, in a mount namespace of the restoring process.
    void restoreOnAFullDiskLeavesTheTarget()
    {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
            QSKIP("no mount namespaces here");
        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString seed = dir.filePath(QStringLiteral("seed"));
        const QString installed = dir.filePath(QStringLiteral("installed"));
        const QString out = dir.filePath(QStringLiteral("out"));
        makeBundle(backup, "old");
        writeFile(backup + QStringLiteral("/Contents/Resources/big.bin"), QByteArray(2 << 20, 'b'));
        makeBundle(seed + QStringLiteral("/TamoVideoConference.app"), "half-new");
        QVERIFY(QDir().mkpath(installed) && QDir().mkpath(out));

        // Mount, fill in the old bundle, restore, and copy what the restore left out for comparison.
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=262144 tmpfs \"$0\" && cp -a \"$1\"/. \"$0\"/ || exit 9\n"
            "\"$2\" \"$3\" \"$0/TamoVideoConference.app\"; code=$?\n"
            "cp -a \"$0\"/. \"$4\"/ && exit $code");
        const int code = QProcess::execute(QStringLiteral("unshare"),
                                           {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            installed, seed, QStringLiteral(VUMO_TEST_RESTORE_RUN), backup, out});

        QCOMPARE(code, 1);
        QVERIFY2(snapshotTree(out) == snapshotTree(seed), qPrintable(describeDifference(snapshotTree(out),
                                                                                         snapshotTree(seed))));
    }

    // Emptying the target would destroy the only copy: refused before anything is run or removed.
    void restoreRefusesOverlappingOrMissingBackup_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("target");
        QTest::newRow("same folder") << "app/TamoVideoConference.app" << "app/TamoVideoConference.app";
        QTest::newRow("same folder through a link") << "alias/TamoVideoConference.app"
                                                    << "app/TamoVideoConference.app";
        QTest::newRow("same folder, other spelling") << "app/./TamoVideoConference.app/"
                                                     << "app/TamoVideoConference.app";
        QTest::newRow("backup inside the target") << "app/TamoVideoConference.app/Contents"
                                                  << "app/TamoVideoConference.app";
        QTest::newRow("target inside the backup") << "app/TamoVideoConference.app"
                                                  << "app/TamoVideoConference.app/Contents";
        QTest::newRow("missing backup") << "nowhere/TamoVideoConference.app" << "app/TamoVideoConference.app";
    }

    void restoreRefusesOverlappingOrMissingBackup()
    {
        QFETCH(QString, backup);
        QFETCH(QString, target);
        const QTemporaryDir dir;
        makeBundle(dir.filePath(QStringLiteral("app/TamoVideoConference.app")), "only copy");
        makeLink("app", dir.filePath(QStringLiteral("alias")));
        const ScopedEnv cp("VUMO_UPGRADE_CP", QFile::encodeName(recorderPath()));
        PlainInstaller installer;

        QVERIFY(!installer.restoreWholeBundle(VumoLogModule::Installer, dir.filePath(backup), dir.filePath(target)));

        QVERIFY(!RecordFile(recordPath()).exists());
        QCOMPARE(entriesBelow(dir.filePath(QStringLiteral("app/TamoVideoConference.app"))), kBundleEntries);
    }
};

QTEST_GUILESS_MAIN(TestInstallerRestore)
#include "tst_installer_restore.moc"
