// The stand-in client starts the updater from a complete per-user copy of its bundle.
#include "InstallRecovery.h"
#include "StagingCopy.h"
#include "TreeSnapshot.h"
#include "UpgradeLauncher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    chmod(QFile::encodeName(path).constData(), mode);
}

// A bundle with the kinds of entries a real one has: programs, libraries behind relative links, a
// link to a folder, a dangling link and a private folder.
QString makeBundle(const QString &root)
{
    const QString app = root + QStringLiteral("/TamoVideoConference.app");
    writeFile(app + "/Contents/MacOS/TamoVideoConference", "client\n", 0755);
    writeFile(app + "/Contents/Frameworks/libfoo.so.1", "foo\n", 0644);
    QFile::link(QStringLiteral("libfoo.so.1"), app + "/Contents/Frameworks/libfoo.so");
    QFile::link(QStringLiteral("../Frameworks"), app + "/Contents/Resources/frameworks");
    QFile::link(QStringLiteral("missing"), app + "/Contents/Resources/dangling");
    writeFile(app + "/Contents/Resources/private/key.txt", "key\n", 0600);
    chmod(QFile::encodeName(app + "/Contents/Resources/private").constData(), 0700);
    writeFile(app + "/Contents/Upgrade/TamoVideoConferenceUpgrade",
              "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$VUMO_TEST_STAGING_RECORD\"\n", 0755);
    return app;
}

} // namespace

class TestStagingCopy : public QObject
{
    Q_OBJECT

private slots:
    // Links stay links with their own text, modes are kept, and a stale copy is replaced whole.
    void copyIsTheBundleItself()
    {
        QTemporaryDir root;
        const QString bundle = makeBundle(root.path());
        const QString staging = root.filePath(QStringLiteral("cache/UpgradeStaging/TamoVideoConference.app"));
        writeFile(staging + "/Contents/Resources/stale.txt", "stale\n", 0644);

        QVERIFY(StagingCopy::refresh(bundle, staging));
        const TreeSnapshot copy = snapshotTree(staging);
        QVERIFY2(copy == snapshotTree(bundle), qPrintable(describeDifference(copy, snapshotTree(bundle))));
        QVERIFY(!QFileInfo::exists(staging + QStringLiteral(".new")));
        QCOMPARE(QFileInfo(QFileInfo(staging).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // The updater starts from the staging copy and is told to upgrade the installed bundle.
    // While an unfinished install's journal is there, the staging copy is its only old bundle: the
    // updater is started from it as it is, never refreshed from the half-upgraded bundle.
    void launchStartsTheUpdaterFromTheStagingCopy_data()
    {
        QTest::addColumn<bool>("unresolvedJournal");
        QTest::newRow("fresh copy") << false;
        QTest::newRow("unfinished install: copy kept") << true;
    }

    void launchStartsTheUpdaterFromTheStagingCopy()
    {
        QFETCH(bool, unresolvedJournal);
        QTemporaryDir root;
        const QString bundle = makeBundle(root.path());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("share"))));
        const QString record = root.filePath(QStringLiteral("record.txt"));
        qputenv("VUMO_TEST_STAGING_RECORD", QFile::encodeName(record));
        const QString staging = StagingCopy::stagingBundlePath(QStringLiteral("TamoVideoConference.app"));
        QVERIFY(staging.startsWith(root.path()));
        TreeSnapshot expected = snapshotTree(bundle);
        if (unresolvedJournal) {
            QVERIFY(StagingCopy::refresh(bundle, staging));
            const QString journal = InstallRecovery::journalPath(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
            QVERIFY(QDir().mkpath(QFileInfo(journal).absolutePath()));
            QFile(journal).open(QIODevice::WriteOnly);
            QFile changed(bundle + QStringLiteral("/Contents/Resources/version.txt"));
            QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Append));
            changed.write("half upgraded\n");
        }

        QVERIFY(UpgradeLauncher(bundle + QStringLiteral("/Contents")).launch(QString()));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 30000));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), UpgradeLauncher::updaterPath(staging));
        QVERIFY(lines.contains(QStringLiteral("-app_dir_path=") + bundle));
        if (!unresolvedJournal)
            expected = snapshotTree(bundle);
        QCOMPARE(snapshotTree(staging), expected);
    }

    // A bundle its package marks is left to the package manager: no copy, no updater.
    void aBundleOfAPackageStartsNoUpdater()
    {
        QTemporaryDir root;
        const QString bundle = makeBundle(root.path());
        writeFile(bundle + "/Contents/Resources/package-manager", "dpkg\n", 0644);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
        const QString record = root.filePath(QStringLiteral("record.txt"));
        qputenv("VUMO_TEST_STAGING_RECORD", QFile::encodeName(record));

        const UpgradeLauncher launcher(bundle + QStringLiteral("/Contents"));
        QCOMPARE(launcher.packageManager(), QStringLiteral("dpkg"));
        QTest::ignoreMessage(QtWarningMsg,
                             "TamoVideoConference: this installation is updated by dpkg; the updater is not started");
        QVERIFY(!launcher.launch(QString()));
        QVERIFY(!QFileInfo::exists(StagingCopy::stagingBundlePath(QStringLiteral("TamoVideoConference.app"))));
        QVERIFY(!QFileInfo::exists(record));
    }
};

QTEST_GUILESS_MAIN(TestStagingCopy)
#include "tst_staging_copy.moc"
