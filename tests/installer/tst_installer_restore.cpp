// Copying trees that hold links, and the whole-bundle rollback.
#include "InstallerTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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

    // An existing target becomes the bundle itself: no copy nested inside it, stale files replaced.
    void restoreMakesTheTargetTheBundle_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("existing target") << true;
        QTest::newRow("missing target") << false;
    }

    void restoreMakesTheTargetTheBundle()
    {
        QFETCH(bool, targetExists);
        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString target = dir.filePath(QStringLiteral("installed/TamoVideoConference.app"));
        makeBundle(backup, "old");
        if (targetExists)
            writeFile(target + QStringLiteral("/Contents/MacOS/TamoVideoConference"), "half-new");
        PlainInstaller installer;

        QVERIFY(installer.restoreWholeBundle(backup, target));

        QCOMPARE(entriesBelow(target), kBundleEntries);
        QCOMPARE(readFile(target + QStringLiteral("/Contents/MacOS/TamoVideoConference")), QByteArray("old"));
        QCOMPARE(linkText(target + QStringLiteral("/Contents/Libraries")), QByteArray("Frameworks"));
    }

    // Any exit code but 0 is a failed copy: five tries, the target emptied between them.
    void restoreCountsOnlyExitCodeZero_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("tries");
        QTest::newRow("exit 0 stops at the first try") << QByteArray("0") << true << 1;
        QTest::newRow("exit 1 is a failure") << QByteArray("1") << false << 5;
    }

    void restoreCountsOnlyExitCodeZero()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, expected);
        QFETCH(int, tries);
        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("staging/TamoVideoConference.app"));
        const QString target = dir.filePath(QStringLiteral("installed/TamoVideoConference.app"));
        makeBundle(backup, "old");
        writeFile(target + QStringLiteral("/stale"), "x");
        const ScopedEnv cp("VUMO_UPGRADE_CP", QFile::encodeName(recorderPath()));
        const ScopedEnv code("VUMO_TEST_EXIT_CODE", exitCode);
        PlainInstaller installer;

        QCOMPARE(installer.restoreWholeBundle(backup, target), expected);

        const QList<QStringList> runs = RecordFile(recordPath()).records();
        QCOMPARE(runs.size(), tries);
        QCOMPARE(runs.first(), (QStringList{recorderPath(), "-R", backup + "/.", target}));
        QCOMPARE(QFileInfo::exists(target + QStringLiteral("/stale")), expected);
        QVERIFY(QFileInfo(target).isDir());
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

        QVERIFY(!installer.restoreWholeBundle(dir.filePath(backup), dir.filePath(target)));

        QVERIFY(!RecordFile(recordPath()).exists());
        QCOMPARE(entriesBelow(dir.filePath(QStringLiteral("app/TamoVideoConference.app"))), kBundleEntries);
    }
};

QTEST_GUILESS_MAIN(TestInstallerRestore)
#include "tst_installer_restore.moc"
