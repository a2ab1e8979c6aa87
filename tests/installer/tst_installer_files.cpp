// Copying folder trees and hashing files.
#include "InstallerTestSupport.h"

#include "installer/VumoUpgradeInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace InstallerTest;

namespace {

const char *const kCopyFolderSignature =
    "static bool VumoUpgradeInstaller::copyFolder(const QString&, const QString&, const QStringList&, bool, bool)";

// Every file below root (hidden ones too), relative to root, sorted.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A source tree with files at three depths, hidden entries and an empty folder. Each file holds its
// own relative path, so a copy shows where it came from.
void makeSourceTree(const QString &root)
{
    for (const char *name : {"a.txt", "b.txt", "keep.txt", ".hidden", "sub/c.txt", "sub/keep.txt",
                             "sub/deep/keep.txt", "sub/deep/d.txt", ".hiddendir/e.txt", "keep.txt.dir/f.txt"})
        writeFile(root + QLatin1Char('/') + QLatin1String(name), name);
    QDir().mkpath(root + QStringLiteral("/empty"));
}

} // namespace

class TestInstallerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogFile::instance(); }

    void copyFolderSelectsFilesByName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("namesAreExcluded");
        QTest::addColumn<QStringList>("expected");

        const QStringList everyVisibleFile{"a.txt", "b.txt", "keep.txt", "keep.txt.dir/f.txt", "sub/c.txt",
                                           "sub/deep/d.txt", "sub/deep/keep.txt", "sub/keep.txt"};
        QTest::newRow("no names") << QStringList() << false << everyVisibleFile;
        QTest::newRow("no names, excluded") << QStringList() << true << everyVisibleFile;
        QTest::newRow("included at every depth")
            << QStringList{"keep.txt"} << false << QStringList{"keep.txt", "sub/deep/keep.txt", "sub/keep.txt"};
        QTest::newRow("excluded at every depth")
            << QStringList{"keep.txt"} << true
            << QStringList{"a.txt", "b.txt", "keep.txt.dir/f.txt", "sub/c.txt", "sub/deep/d.txt"};
        QTest::newRow("folder names are not filtered") << QStringList{"sub", "deep"} << false << QStringList();
        QTest::newRow("exact, case-sensitive") << QStringList{"KEEP.TXT", "keep"} << false << QStringList();
    }

    void copyFolderSelectsFilesByName()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, namesAreExcluded);
        QFETCH(QStringList, expected);
        const QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("new/to"));
        makeSourceTree(from);

        QVERIFY(VumoUpgradeInstaller::copyFolder(from, to, names, namesAreExcluded, false));

        QCOMPARE(filesBelow(to), expected);
        for (const QString &file : expected)
            QCOMPARE(readFile(to + QLatin1Char('/') + file), file.toUtf8());
        QVERIFY(!QFileInfo::exists(to + QStringLiteral("/empty")));
    }

    void copyFolderNeverOverwrites_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("continueOnError");
        QTest::addColumn<QStringList>("expected");

        // Files are copied in name order before the folders.
        QTest::newRow("top file, stop") << "b.txt" << false << QStringList{"a.txt", "b.txt"};
        QTest::newRow("top file, continue")
            << "b.txt" << true
            << QStringList{"a.txt", "b.txt", "keep.txt", "keep.txt.dir/f.txt", "sub/c.txt", "sub/deep/d.txt",
                           "sub/deep/keep.txt", "sub/keep.txt"};
        QTest::newRow("nested file, stop")
            << "keep.txt.dir/f.txt" << false << QStringList{"a.txt", "b.txt", "keep.txt", "keep.txt.dir/f.txt"};
        QTest::newRow("nested file, continue")
            << "sub/deep/d.txt" << true
            << QStringList{"a.txt", "b.txt", "keep.txt", "keep.txt.dir/f.txt", "sub/c.txt", "sub/deep/d.txt",
                           "sub/deep/keep.txt", "sub/keep.txt"};
    }

    void copyFolderNeverOverwrites()
    {
        QFETCH(QString, existing);
        QFETCH(bool, continueOnError);
        QFETCH(QStringList, expected);
        const QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        makeSourceTree(from);
        writeFile(to + QLatin1Char('/') + existing, "kept");
        const qint64 mark = LogFile::instance().mark();

        QVERIFY(!VumoUpgradeInstaller::copyFolder(from, to, {}, false, continueOnError));

        QCOMPARE(filesBelow(to), expected);
        QCOMPARE(readFile(to + QLatin1Char('/') + existing), QByteArray("kept"));
        const QStringList log = LogFile::instance().messagesUntilMarker(mark);
        QVERIFY(log.contains(installerLine(kCopyFolderSignature, QStringLiteral("fail copy from %1/%3 to %2/%3")
                                                                     .arg(from, to, existing))));
    }

    void copyFolderFromAMissingFolderFails()
    {
        const QTemporaryDir dir;
        QVERIFY(!VumoUpgradeInstaller::copyFolder(dir.filePath(QStringLiteral("missing")),
                                                  dir.filePath(QStringLiteral("to")), {}, false, true));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("to"))));
    }

    void getFileChecksum_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QByteArray>("expectedHex");

        QTest::newRow("empty file") << QByteArray() << int(QCryptographicHash::Md5)
                                    << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        const QByteArray fox("The quick brown fox jumps over the lazy dog");
        QTest::newRow("md5") << fox << int(QCryptographicHash::Md5) << QByteArray("9e107d9d372bb6826bd81d3542a419d6");
        QTest::newRow("sha256") << fox << int(QCryptographicHash::Sha256)
                                << QByteArray("d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592");

        // Longer than several read blocks and not a multiple of any.
        QByteArray large(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        QRandomGenerator generator(4);
        for (char &byte : large)
            byte = char(generator.bounded(256));
        QTest::newRow("several blocks") << large << int(QCryptographicHash::Md5)
                                        << QCryptographicHash::hash(large, QCryptographicHash::Md5).toHex();
    }

    void getFileChecksum()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, algorithm);
        QFETCH(QByteArray, expectedHex);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("package file"));
        writeFile(path, content);
        QCOMPARE(VumoUpgradeInstaller::getFileChecksum(path, QCryptographicHash::Algorithm(algorithm)).toHex(),
                 expectedHex);
    }

    void getFileChecksumOfAnUnreadableFileIsEmpty_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("logsOpenFailure");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/package.zip") << true;
        QTest::newRow("folder") << QStringLiteral("/tmp") << true;
        // Opens, but reading at offset 0 fails (EIO).
        QTest::newRow("read fails") << QStringLiteral("/proc/self/mem") << false;
    }

    void getFileChecksumOfAnUnreadableFileIsEmpty()
    {
        QFETCH(QString, path);
        QFETCH(bool, logsOpenFailure);
        const qint64 mark = LogFile::instance().mark();
        QVERIFY(VumoUpgradeInstaller::getFileChecksum(path, QCryptographicHash::Md5).isEmpty());
        const QString line = installerLine(
            "static QByteArray VumoUpgradeInstaller::getFileChecksum(const QString&, QCryptographicHash::Algorithm)",
            QStringLiteral("file open failed, ") + path);
        QCOMPARE(LogFile::instance().messagesUntilMarker(mark).contains(line), logsOpenFailure);
    }
};

QTEST_GUILESS_MAIN(TestInstallerFiles)
#include "tst_installer_files.moc"
