// The incremental installer under faults: after every run the installed bundle is byte for byte the old
// or the new version (content, mode, link target), never a mix, and the result code says which.
#include "IncrementFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <functional>
#include <csignal>
#include <sys/stat.h>

namespace {

constexpr int kSucceeded = 300, kRollbackSucceeded = 303, kHashCompareFailed = 401, kPackageNotExist = 402,
              kDecompressFailed = 404, kChmodAppFailed = 501;

enum class Tree { Old, New };

using Tweak = std::function<void(IncrementFixture &)>;

void replacePackage(IncrementFixture &fixture, const QByteArray &bytes)
{
    QFile package(fixture.packagePath());
    package.open(QIODevice::WriteOnly | QIODevice::Truncate);
    package.write(bytes);
}

QByteArray packageBytes(const IncrementFixture &fixture)
{
    QFile package(fixture.packagePath());
    package.open(QIODevice::ReadOnly);
    return package.readAll();
}

// Mount namespaces of our own let a test make a folder read-only or small even for root.
bool canUnshare()
{
    return QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) == 0;
}

QStringList readOnlyFolderWrapper(const QString &folder)
{
    return {QStringLiteral("unshare"), QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\" && exec \"$@\""),
            folder};
}

QStringList smallTemporaryFolder(const QString &folder, qint64 bytes)
{
    return {QStringLiteral("unshare"), QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" && exec \"$@\"").arg(bytes), folder};
}

// Makes the staging bundle (what the space check measures) exactly bytes long, with a sparse file.
void padStagingTo(IncrementFixture &fixture, qint64 bytes)
{
    qint64 size = 0;
    for (auto it = fixture.oldTree.cbegin(); it != fixture.oldTree.cend(); ++it) {
        const QFileInfo info(fixture.staging() + QLatin1Char('/') + it.key());
        if (info.isFile() && !info.isSymLink())
            size += info.size();
    }
    QFile pad(fixture.staging() + QStringLiteral("/Contents/Resources/pad.bin"));
    pad.open(QIODevice::WriteOnly);
    pad.resize(bytes - size);
}

} // namespace

Q_DECLARE_METATYPE(Tweak)
Q_DECLARE_METATYPE(Tree)

class TestIncrementFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { umask(022); }

    void faultLeavesOldOrNewTree_data()
    {
        QTest::addColumn<Tweak>("edit");   // changes the archive or the file list before it is written
        QTest::addColumn<Tweak>("damage"); // changes the written package
        QTest::addColumn<QString>("md5");  // empty: the package's own
        QTest::addColumn<QString>("readOnlyFolder");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<Tree>("tree");

        const Tweak none = [](IncrementFixture &) {};
        const auto hostile = [](QJsonObject entry) {
            return Tweak([entry](IncrementFixture &f) { f.archive.insert(1, entry); });
        };
        const QString wrongMd5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        QTest::newRow("clean run") << none << none << QString() << QString() << kSucceeded << 0 << Tree::New;
        QTest::newRow("lower-case md5") << none << none << QStringLiteral("lower") << QString() << kSucceeded << 0
                                        << Tree::New;
        QTest::newRow("wrong md5") << none << none << wrongMd5 << QString() << kHashCompareFailed << -1 << Tree::Old;
        QTest::newRow("package missing") << none << Tweak([](IncrementFixture &f) { QFile::remove(f.packagePath()); })
                                         << wrongMd5 << QString() << kPackageNotExist << -1 << Tree::Old;
        QTest::newRow("corrupt archive") << none << Tweak([](IncrementFixture &f) {
            QByteArray bytes = packageBytes(f);
            for (int i = 40; i < bytes.size() - 40; i += 7)
                bytes[i] = char(bytes[i] ^ 0x5a);
            replacePackage(f, bytes);
        }) << QString() << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("truncated archive") << none << Tweak([](IncrementFixture &f) {
            replacePackage(f, packageBytes(f).left(packageBytes(f).size() / 2));
        }) << QString() << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("empty archive") << Tweak([](IncrementFixture &f) { f.archive = {}; }) << none << QString()
                                       << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("zip-slip by ..") << hostile(archiveFile("Contents/../../../escaped.txt")) << none << QString()
                                        << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("zip-slip by absolute path") << hostile(archiveFile("/tmp/vumo-increment-escaped.txt")) << none
                                                   << QString() << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("zip-slip by absolute link") << hostile(archiveLink("Contents/Resources/lang", "/tmp")) << none
                                                   << QString() << QString() << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("zip-slip by relative link") << hostile(archiveLink("Contents/Resources/lang", "../../../.."))
                                                   << none << QString() << QString() << kDecompressFailed << -2
                                                   << Tree::Old;
        QTest::newRow("empty entry name") << hostile(archiveFile(QString())) << none << QString() << QString()
                                          << kDecompressFailed << -2 << Tree::Old;
        QTest::newRow("archive file where a folder is due") << hostile(archiveFile("Contents/Resources/lang")) << none
                                                            << QString() << QString() << kDecompressFailed << -2
                                                            << Tree::Old;
        QTest::newRow("archive naming a file twice") << hostile(archiveFile("Contents/Resources/./version.txt"))
                                                     << none << QString() << QString() << kDecompressFailed << -2
                                                     << Tree::Old;
        QTest::newRow("traversal in the file list") << Tweak([](IncrementFixture &f) {
            f.fileList.prepend(listEntry(1, "version.txt", "..\\..\\..\\escaped"));
        }) << none << QString() << QString() << kRollbackSucceeded << 0 << Tree::Old;
        QTest::newRow("bundle folder where a file must go") << Tweak([](IncrementFixture &f) {
            f.archive.append(archiveFile("Contents/Resources/plugins"));
            f.fileList.append(listEntry(4, "plugins", "Contents/Resources"));
        }) << none << QString() << QString() << kRollbackSucceeded << 0 << Tree::Old;
        QTest::newRow("bundle file where a folder must go") << Tweak([](IncrementFixture &f) {
            f.archive.append(archiveFile("Contents/Resources/keep.txt/sub/x.txt"));
            f.fileList.append(listEntry(1, "x.txt", "Contents/Resources/keep.txt/sub"));
        }) << none << QString() << QString() << kRollbackSucceeded << 0 << Tree::Old;
        QTest::newRow("unwritable folder mid-way") << none << none << QString() << QStringLiteral("Contents/MacOS")
                                                   << kRollbackSucceeded << 0 << Tree::Old;
    }

    void faultLeavesOldOrNewTree()
    {
        QFETCH(Tweak, edit);
        QFETCH(Tweak, damage);
        QFETCH(QString, md5);
        QFETCH(QString, readOnlyFolder);
        QFETCH(int, code);
        QFETCH(int, subCode);
        QFETCH(Tree, tree);

        IncrementFixture fixture;
        fixture.useStandardPackage();
        edit(fixture);
        QVERIFY(fixture.writePackage());
        damage(fixture);
        if (md5.isEmpty())
            md5 = fixture.packageMd5();
        else if (md5 == QLatin1String("lower"))
            md5 = fixture.packageMd5().toLower();

        QStringList wrapper;
        if (!readOnlyFolder.isEmpty()) {
            if (!canUnshare())
                QSKIP("no mount namespace here to make a folder read-only");
            wrapper = readOnlyFolderWrapper(fixture.installed() + QLatin1Char('/') + readOnlyFolder);
        }

        const IncrementFixture::Result result = fixture.run(md5, wrapper);
        QVERIFY2(result.finished, qPrintable(result.output + result.log));
        QCOMPARE(result.code, code);
        QCOMPARE(result.subCode, subCode);
        QCOMPARE(result.began, code == kSucceeded || code == kRollbackSucceeded);
        // Hostile archives are refused by the entry checks, not by a reader that happens to fail.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag.startsWith(QLatin1String("zip-slip")) || tag.startsWith(QLatin1String("archive ")) || tag == "empty entry name")
            QVERIFY2(result.log.contains(QStringLiteral("refuse archive")), qPrintable(result.log));
        const TreeSnapshot after = snapshotTree(fixture.installed());
        const TreeSnapshot &expected = tree == Tree::New ? fixture.newTree : fixture.oldTree;
        QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
        QVERIFY(!QFile::exists(fixture.root() + QStringLiteral("/escaped.txt")));
        QVERIFY(!QFile::exists(fixture.root() + QStringLiteral("/escaped")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/vumo-increment-escaped.txt")));
        // Only a finished upgrade removes the package; a failed one stays for another try.
        QCOMPARE(QFile::exists(fixture.packagePath()), code != kSucceeded && code != kPackageNotExist);
    }

    // A bundle folder or program that is a link to elsewhere (planted, or shipped that way) leads no
    // write, removal or mode change outside: an entry through it fails and the run rolls back like for
    // any failed entry; a program link fails the making runnable with the program's index.
    void linkInsideBundleLeadsNowhereOutside_data()
    {
        QTest::addColumn<QString>("linkName");    // in the installed bundle
        QTest::addColumn<QString>("linkTarget");  // below the outside folder; empty: the folder itself
        QTest::addColumn<QString>("entryFolder"); // of an entry for data.txt; empty: none
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        const QString shared = QStringLiteral("Contents/Resources/shared");
        QTest::newRow("append through a folder link") << shared << "" << shared << 1 << kRollbackSucceeded << 0;
        QTest::newRow("upgrade through a folder link") << shared << "" << shared << 4 << kRollbackSucceeded << 0;
        QTest::newRow("erase through a folder link") << shared << "" << shared << 2 << kRollbackSucceeded << 0;
        QTest::newRow("append below a folder link") << shared << "" << shared + "/deeper" << 1 << kRollbackSucceeded << 0;
        QTest::newRow("client program is a link") << "Contents/MacOS/TamoVideoConference" << "data.txt" << "" << 0
                                                  << kChmodAppFailed << 0;
        QTest::newRow("record program is a link") << "Contents/Record/VumoRecord" << "data.txt" << "" << 0
                                                  << kChmodAppFailed << -2;
    }

    void linkInsideBundleLeadsNowhereOutside()
    {
        QFETCH(QString, linkName);
        QFETCH(QString, linkTarget);
        QFETCH(QString, entryFolder);
        QFETCH(int, operation);
        QFETCH(int, code);
        QFETCH(int, subCode);

        IncrementFixture fixture;
        const QString outside = fixture.root() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/deeper")));
        QFile data(outside + QStringLiteral("/data.txt"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("outside\n");
        data.close();
        QVERIFY(data.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QFile::copy(data.fileName(), outside + QStringLiteral("/deeper/data.txt"));
        const QString link = fixture.installed() + QLatin1Char('/') + linkName;
        QFile::remove(link);
        QVERIFY(QFile::link(linkTarget.isEmpty() ? outside : outside + QLatin1Char('/') + linkTarget, link));
        fixture.oldTree = snapshotTree(fixture.installed());

        // Something is applied before the entry through the link, so the rollback has work to do.
        fixture.archive = {archiveFile("Contents/Resources/version.txt", "1001\n")};
        fixture.fileList = {listEntry(4, "version.txt", "Contents/Resources")};
        if (!entryFolder.isEmpty()) {
            fixture.archive.append(archiveFile(entryFolder + QStringLiteral("/data.txt"), "evil\n", 0755));
            fixture.fileList.append(listEntry(operation, "data.txt", entryFolder));
        }
        QVERIFY(fixture.writePackage());
        const TreeSnapshot outsideBefore = snapshotTree(outside);

        const IncrementFixture::Result result = fixture.run(fixture.packageMd5());
        QVERIFY2(result.finished, qPrintable(result.output + result.log));
        QCOMPARE(result.code, code);
        QCOMPARE(result.subCode, subCode);
        const TreeSnapshot outsideAfter = snapshotTree(outside);
        QVERIFY2(outsideAfter == outsideBefore, qPrintable(describeDifference(outsideAfter, outsideBefore)));
        const TreeSnapshot after = snapshotTree(fixture.installed());
        if (code == kRollbackSucceeded)
            QVERIFY2(after == fixture.oldTree, qPrintable(describeDifference(after, fixture.oldTree)));
        else
            QCOMPARE(after.value(linkName), fixture.oldTree.value(linkName));
    }

    // Free space on the unpack folder's volume is compared with the running bundle's size: equal passes,
    // one byte short fails before anything is unpacked.
    void freeSpaceAgainstBundleSize_data()
    {
        QTest::addColumn<qint64>("shortBy");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        QTest::newRow("equal") << qint64(0) << kSucceeded << 0;
        QTest::newRow("one byte short") << qint64(1) << kDecompressFailed << -1;
    }

    void freeSpaceAgainstBundleSize()
    {
        QFETCH(qint64, shortBy);
        QFETCH(int, code);
        QFETCH(int, subCode);
        if (!canUnshare())
            QSKIP("no mount namespace here for a volume of known size");
        constexpr qint64 kVolume = 64 << 20;
        IncrementFixture fixture;
        fixture.useStandardPackage();
        QVERIFY(fixture.writePackage());
        padStagingTo(fixture, kVolume + shortBy);
        const QString temporary = fixture.root() + QStringLiteral("/tmpfs");
        QDir().mkpath(temporary);

        const IncrementFixture::Result result = fixture.run(fixture.packageMd5(), smallTemporaryFolder(temporary, kVolume),
                                                            QString(), {QStringLiteral("TMPDIR=") + temporary});
        QVERIFY2(result.finished, qPrintable(result.output));
        QCOMPARE(result.code, code);
        QCOMPARE(result.subCode, subCode);
        const TreeSnapshot after = snapshotTree(fixture.installed());
        const TreeSnapshot &expected = code == kSucceeded ? fixture.newTree : fixture.oldTree;
        QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    }

    // An abort while files are being applied stops the walk and rolls back; one that comes too late
    // leaves the finished upgrade. Either way the bundle is whole.
    void abortMidWalk()
    {
        IncrementFixture fixture;
        fixture.useManyFilesPackage(300);
        QVERIFY(fixture.writePackage());
        const IncrementFixture::Result result = fixture.run(fixture.packageMd5(), {}, QStringLiteral("abort"));
        QVERIFY2(result.finished, qPrintable(result.output));
        QVERIFY(result.began);
        QVERIFY2(result.code == kRollbackSucceeded || result.code == kSucceeded, qPrintable(result.output));
        const TreeSnapshot after = snapshotTree(fixture.installed());
        const TreeSnapshot &expected = result.code == kSucceeded ? fixture.newTree : fixture.oldTree;
        QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    }

    // SIGKILL in the middle of the walk leaves no process to roll back: what is left is a mix. The
    // staging copy is untouched, and copying it over the installed bundle gives back version 1000.
    void killedMidApplyLeavesStagingToRestoreFrom()
    {
        IncrementFixture fixture;
        fixture.useManyFilesPackage(600);
        QVERIFY(fixture.writePackage());
        const TreeSnapshot stagingBefore = snapshotTree(fixture.staging());
        QStringList command = fixture.runnerCommand(fixture.packageMd5());
        QProcess process;
        process.setEnvironment(fixture.environment());
        process.start(command.takeFirst(), command);
        QVERIFY(process.waitForStarted());
        const QByteArray first = QFile::encodeName(fixture.installed() + QStringLiteral("/Contents/Resources/many/f0000.txt"));
        struct stat status {};
        QVERIFY(QTest::qWaitFor([&] { return stat(first.constData(), &status) == 0 || process.state() == QProcess::NotRunning; }, 30000));
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();

        const TreeSnapshot after = snapshotTree(fixture.installed());
        int applied = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            applied += it.key().startsWith(QLatin1String("Contents/Resources/many/f")) ? 1 : 0;
        qInfo("killed after %d of 600 appended files; version.txt still %s", applied,
              after.value(QStringLiteral("Contents/Resources/version.txt")) == fixture.oldTree.value(QStringLiteral("Contents/Resources/version.txt")) ? "1000" : "1001");
        QCOMPARE(snapshotTree(fixture.staging()), stagingBefore);

        QVERIFY(QDir(fixture.installed()).removeRecursively());
        QDir().mkpath(fixture.installed());
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), fixture.staging() + QStringLiteral("/."), fixture.installed()}), 0);
        const TreeSnapshot restored = snapshotTree(fixture.installed());
        QVERIFY2(restored == fixture.oldTree, qPrintable(describeDifference(restored, fixture.oldTree)));
    }
};

QTEST_GUILESS_MAIN(TestIncrementFaults)
#include "tst_increment_faults.moc"
