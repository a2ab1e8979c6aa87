// The client's start mends a bundle that an updater killed mid-install left half upgraded, reading
// the journal the updater writes.
#include "InstallRecovery.h"
#include "TreeSnapshot.h"

#include "installer/VumoInstallJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

class TestInstallRecovery : public QObject
{
    Q_OBJECT

private slots:
    // The journal of the data path the client passes lies where the updater keeps its data.
    void journalLiesInTheUpdatersDataFolder()
    {
        QCOMPARE(InstallRecovery::journalPath("/home/u/.local/share/TamoVideoConference"),
                 QStringLiteral("/home/u/.local/share/TamoVideoConference/install.journal"));
    }

    void unfinishedInstallIsRestored_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<bool>("backupExists");
        QTest::addColumn<bool>("restored");
        QTest::newRow("unfinished run") << true << true << true;
        QTest::newRow("no journal") << false << true << false;
        QTest::newRow("backup gone") << true << false << false;
    }

    void unfinishedInstallIsRestored()
    {
        QFETCH(bool, journal);
        QFETCH(bool, backupExists);
        QFETCH(bool, restored);
        const QTemporaryDir dir;
        const QString backup = dir.filePath("staging/TamoVideoConference.app");
        const QString bundle = dir.filePath("installed/TamoVideoConference.app");
        const QString data = dir.filePath("data");
        writeFile(backup + "/Contents/Resources/version.txt", "1000\n", 0644);
        writeFile(backup + "/Contents/Record/VumoRecord", "old", 0755);
        QVERIFY(QFile::link("version.txt", backup + "/Contents/Resources/current"));
        const TreeSnapshot old = snapshotTree(backup);
        writeFile(bundle + "/Contents/Resources/version.txt", "1001\n", 0644);
        writeFile(bundle + "/Contents/Record/VumoRecord", "new", 0644);
        writeFile(bundle + "/Contents/Resources/many/f00000.txt", "appended", 0644);
        const TreeSnapshot mixed = snapshotTree(bundle);
        QVERIFY(QDir().mkpath(data + "/TamoVideoConference"));
        if (journal) {
            VumoInstallJournal::setFolder(data + "/TamoVideoConference");
            QVERIFY(VumoInstallJournal::begin(bundle, backup));
            VumoInstallJournal::addEntry("/Contents/Resources/version.txt");
        }
        if (!backupExists)
            QVERIFY(QDir(backup).removeRecursively());
        const QString journalFile = InstallRecovery::journalPath(data + "/AppData");

        QCOMPARE(InstallRecovery::recoverUnfinished(journalFile), backupExists);

        const TreeSnapshot tree = snapshotTree(bundle);
        QVERIFY2(tree == (restored ? old : mixed), qPrintable(describeDifference(tree, restored ? old : mixed)));
        QCOMPARE(QFileInfo::exists(journalFile), journal && !restored);
        VumoInstallJournal::finish();
    }
};

QTEST_GUILESS_MAIN(TestInstallRecovery)
#include "tst_install_recovery.moc"
