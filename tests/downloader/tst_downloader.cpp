// VumoHttpDownloader against the local HTTP server: where files land, how each failure ends an
// attempt, and that pause, restart and destruction leave nothing behind.

#include "download_recorder.h"
#include "tcp_connections.h"
#include "test_files.h"

#include <vumo_test/http_server.h>
#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

using Vumo::Upgrade::VumoHttpDownloader;

namespace {

const QString kPackage = QStringLiteral("app_1.2.zip");
constexpr qint64 kPackageSize = 3 * 1024 * 1024;
// Slow enough that a test can act in the middle of the body, fast enough to finish in seconds.
const QString kSlow = QStringLiteral("slow=1048576");

// A redirect chain of `hops` answers that ends at `target`.
QString redirectChain(const QString &target, int hops)
{
    QString path = target;
    for (int i = 0; i < hops; ++i)
        path = QStringLiteral("/pkg/hop.zip?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    return path;
}

} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT

private:
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QString::fromStdString(m_server->url(pathAndQuery.toStdString())));
    }
    QString packageDir() const { return m_sandbox->filePath(QStringLiteral("pkg")); }
    QByteArray served(const QString &name) const { return readFile(m_root.filePath(QStringLiteral("pkg/") + name)); }
    // The downloader of the current test, writing into packageDir() with a short time-out.
    VumoHttpDownloader *newDownloader()
    {
        m_downloader = std::make_unique<VumoHttpDownloader>();
        m_downloader->setFileMode(packageDir());
        m_downloader->setTimeout(5000);
        return m_downloader.get();
    }

    QTemporaryDir m_root;
    std::unique_ptr<vumo::test::HttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<VumoHttpDownloader> m_downloader;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("pkg")));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("pkg/") + kPackage), patternBytes(kPackageSize, 1)));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("pkg/other.zip")), patternBytes(200 * 1024, 2)));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("pkg/empty.zip")), QByteArray()));
        try {
            m_server = vumo::test::HttpServer::start(m_root.path().toStdString());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void init()
    {
        m_sandbox = std::make_unique<QTemporaryDir>();
        QVERIFY(m_sandbox->isValid());
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("pkg")));
    }

    void cleanup()
    {
        m_downloader.reset();
        // Whatever a test did, nothing may appear beside the package folder.
        QCOMPARE(folderEntries(m_sandbox->path()), QStringList{QStringLiteral("pkg")});
        m_sandbox.reset();
    }

    void fileNameForUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/pkg/app_1.2.zip" << "app_1.2.zip";
        QTest::newRow("query and fragment") << "http://h/pkg/app.zip?token=a/b#x" << "app.zip";
        QTest::newRow("encoded space") << "http://h/pkg/app%201.2.zip" << "app 1.2.zip";
        QTest::newRow("encoded slashes") << "http://h/pkg/..%2F..%2Fetc%2Fpasswd" << "passwd";
        QTest::newRow("dot dot") << "http://h/pkg/.." << "download";
        QTest::newRow("encoded dot dot") << "http://h/pkg/%2E%2E" << "download";
        QTest::newRow("single dot") << "http://h/pkg/." << "download";
        QTest::newRow("trailing slash") << "http://h/pkg/" << "download";
        QTest::newRow("no path") << "http://h" << "download";
        QTest::newRow("backslashes") << "http://h/pkg/..%5C..%5Capp.zip" << ".._.._app.zip";
        QTest::newRow("control characters") << "http://h/pkg/a%00b%0Ac.zip" << "a_b_c.zip";
        QTest::newRow("dots inside a name") << "http://h/pkg/...zip" << "...zip";
    }
    void fileNameForUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(VumoHttpDownloader::fileNameForUrl(QUrl(address)), name);
    }

    void completesUnderTheOriginalName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("servedName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("leftovers");
        QTest::newRow("package") << "/pkg/app_1.2.zip" << kPackage << kPackage << false;
        QTest::newRow("empty file") << "/pkg/empty.zip" << "empty.zip" << "empty.zip" << false;
        QTest::newRow("replaces an old file and a stale .part") << "/pkg/app_1.2.zip" << kPackage << kPackage << true;
        QTest::newRow("relative redirect") << "/pkg/start.zip?redirect=/pkg/app_1.2.zip" << kPackage << "start.zip" << false;
        QTest::newRow("absolute redirect") << "/pkg/start.zip?redirect=ABSOLUTE/pkg/app_1.2.zip" << kPackage << "start.zip"
                                           << false;
        QTest::newRow("three redirects") << redirectChain(QStringLiteral("/pkg/other.zip"), 3) << "other.zip" << "hop.zip" << false;
        QTest::newRow("encoded slashes in the name") << "/pkg/..%2F..%2Fescape.zip?redirect=/pkg/other.zip" << "other.zip"
                                                     << "escape.zip" << false;
        QTest::newRow("dot dot as the name") << "/pkg/%2E%2E?redirect=/pkg/other.zip" << "other.zip" << "download" << false;
    }
    void completesUnderTheOriginalName()
    {
        QFETCH(QString, path);
        QFETCH(QString, servedName);
        QFETCH(QString, storedName);
        QFETCH(bool, leftovers);
        path.replace(QLatin1String("ABSOLUTE"), url(QString()).toString());
        const QString stored = QDir(packageDir()).filePath(storedName);
        if (leftovers) {
            QVERIFY(writeFile(stored, "old package"));
            QVERIFY(writeFile(stored + QStringLiteral(".part"), "stale partial"));
        }

        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        QElapsedTimer elapsed;
        elapsed.start();
        downloader->download(url(path));
        QVERIFY(recorder.waitForEnd());

        QCOMPARE(recorder.outcome(), QStringLiteral("complete"));
        QCOMPARE(folderEntries(packageDir()), QStringList{storedName});
        const QByteArray expected = served(servedName);
        QVERIFY(readFile(stored) == expected);
        QCOMPARE(recorder.progressProblem(expected.size(), elapsed.elapsed()), QString());
    }

    void endsWithErrorAndNoFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        const QString package = QStringLiteral("/pkg/app_1.2.zip");
        QTest::newRow("missing file") << "/pkg/missing.zip" << "error 404";
        QTest::newRow("status 404") << package + "?status=404" << "error 404";
        QTest::newRow("status 500") << package + "?status=500" << "error 500";
        QTest::newRow("error after a redirect") << package + "?redirect=%2Fpkg%2Fapp_1.2.zip%3Fstatus%3D503" << "error 503";
        QTest::newRow("dropped mid-body") << package + "?drop=100000" << QStringLiteral("error %1").arg(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("body shorter than announced") << package + QStringLiteral("?length=%1").arg(kPackageSize + 1000)
                                                     << QStringLiteral("error %1").arg(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("no content") << package + "?status=204" << "error 204";
        QTest::newRow("accepted without a body") << package + "?status=202&length=0" << "error 202";
        QTest::newRow("endless redirects") << redirectChain(package, 11) << QStringLiteral("error %1").arg(QNetworkReply::TooManyRedirectsError);
        QTest::newRow("refused connection") << "http://127.0.0.1:1/pkg/app_1.2.zip" << QStringLiteral("error %1").arg(QNetworkReply::ConnectionRefusedError);
        QTest::newRow("no address") << "" << QStringLiteral("error %1").arg(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("ftp") << "ftp://127.0.0.1/pkg/app_1.2.zip" << QStringLiteral("error %1").arg(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("local file") << QStringLiteral("file://") + m_root.filePath(QStringLiteral("pkg/app_1.2.zip"))
                                    << QStringLiteral("error %1").arg(QNetworkReply::ProtocolUnknownError);
    }
    void endsWithErrorAndNoFile()
    {
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        downloader->download(address.startsWith(QLatin1Char('/')) ? url(address) : QUrl(address));
        QCOMPARE(recorder.endCount(), 0); // never from inside download()
        QVERIFY(recorder.waitForEnd());
        QCOMPARE(recorder.outcome(), outcome);
        QCOMPARE(folderEntries(packageDir()), QStringList());
    }

    // The close of a cut body can race Qt's last read and end the reply without an error; many
    // downloads side by side, each cut somewhere else, make that race likely.
    void shortBodiesAreNeverComplete()
    {
        const QStringList cuts{QStringLiteral("/pkg/app_1.2.zip?drop=0"), QStringLiteral("/pkg/app_1.2.zip?drop=1"),
                               QStringLiteral("/pkg/app_1.2.zip?drop=100000"),
                               QStringLiteral("/pkg/app_1.2.zip?drop=%1").arg(kPackageSize - 1),
                               QStringLiteral("/pkg/other.zip?length=2000000")};
        constexpr int kRounds = 8;
        std::vector<std::unique_ptr<VumoHttpDownloader>> downloaders;
        std::vector<std::unique_ptr<DownloadRecorder>> recorders;
        for (int i = 0; i < kRounds * cuts.size(); ++i) {
            const QString folder = QDir(packageDir()).filePath(QString::number(i));
            QVERIFY(QDir().mkpath(folder));
            downloaders.push_back(std::make_unique<VumoHttpDownloader>());
            downloaders.back()->setFileMode(folder);
            recorders.push_back(std::make_unique<DownloadRecorder>(downloaders.back().get()));
            downloaders.back()->download(url(cuts.at(i % cuts.size())));
        }
        const QString cutOff = QStringLiteral("error %1").arg(QNetworkReply::RemoteHostClosedError);
        for (int i = 0; i < int(recorders.size()); ++i) {
            QVERIFY(recorders[i]->waitForEnd());
            QCOMPARE(cuts.at(i % cuts.size()) + QStringLiteral(": ") + recorders[i]->outcome(),
                     cuts.at(i % cuts.size()) + QStringLiteral(": ") + cutOff);
            QCOMPARE(folderEntries(QDir(packageDir()).filePath(QString::number(i))), QStringList());
        }
        downloaders.clear();
        QVERIFY(QDir(packageDir()).removeRecursively());
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("pkg")));
    }

    void timeoutIsAboutSilence_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("body stalls") << "stall=100000" << "timeout";
        QTest::newRow("headers never come") << "delay=30" << "timeout";
        // Three seconds in all, longer than the time-out, but never silent for long.
        QTest::newRow("slow but steady") << "slow=1048576" << "complete";
    }
    void timeoutIsAboutSilence()
    {
        QFETCH(QString, query);
        QFETCH(QString, outcome);
        VumoHttpDownloader *downloader = newDownloader();
        downloader->setTimeout(2000);
        DownloadRecorder recorder(downloader);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?") + query));
        QVERIFY(recorder.waitForEnd());
        QCOMPARE(recorder.outcome(), outcome);
        QCOMPARE(folderEntries(packageDir()), outcome == QLatin1String("complete") ? QStringList{kPackage} : QStringList());
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("no folder set") << "unset";
        QTest::newRow("a folder has the file's name") << "name taken";
        QTest::newRow("read-only folder") << "read-only";
    }
    void writeFailures()
    {
        QFETCH(QString, setup);
        VumoHttpDownloader *downloader = newDownloader();
        const QString missing = m_sandbox->filePath(QStringLiteral("pkg/missing"));
        if (setup == QLatin1String("missing")) {
            downloader->setFileMode(missing);
        } else if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(missing, "a file"));
            downloader->setFileMode(missing);
        } else if (setup == QLatin1String("unset")) {
            downloader->setFileMode(QString());
        } else if (setup == QLatin1String("name taken")) {
            QVERIFY(QDir(packageDir()).mkdir(kPackage));
        } else if (setup == QLatin1String("read-only")) {
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QFile::setPermissions(packageDir(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const QStringList before = folderEntries(packageDir());

        DownloadRecorder recorder(downloader);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip")));
        QCOMPARE(recorder.endCount(), 0); // never from inside download()
        QVERIFY(recorder.waitForEnd());
        QFile::setPermissions(packageDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(recorder.outcome(), QStringLiteral("writeerror"));
        QCOMPARE(folderEntries(packageDir()), before);
    }

    void folderRemovedDuringDownload()
    {
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        bool removed = false;
        connect(downloader, &VumoHttpDownloader::progress_bytes, this, [&] {
            if (!removed)
                removed = QDir(packageDir()).removeRecursively();
        });
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?") + kSlow));
        QVERIFY(recorder.waitForEnd());
        QVERIFY(removed);
        QCOMPARE(recorder.outcome(), QStringLiteral("writeerror"));
        QVERIFY(!QFileInfo::exists(packageDir()));
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("pkg")));
    }

    void diskFullWhenTheAnnouncedLengthDoesNotFit()
    {
        const qint64 available = QStorageInfo(packageDir()).bytesAvailable();
        QVERIFY(available > 0);
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?length=%1").arg(available + (qint64(1) << 30))));
        QVERIFY(recorder.waitForEnd());
        QCOMPARE(recorder.outcome(), QStringLiteral("diskfull"));
        QCOMPARE(folderEntries(packageDir()), QStringList());
    }

    // A file-size limit makes the kernel refuse to grow the file in mid-body, as a full disk does.
    void diskFullWhenTheFileCannotGrow()
    {
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        struct rlimit original {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = original;
        limited.rlim_cur = 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip")));
        const bool ended = recorder.waitForEnd();
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(ended);
        QCOMPARE(recorder.outcome(), QStringLiteral("diskfull"));
        QCOMPARE(folderEntries(packageDir()), QStringList());
    }

    void pauseEndsSilently_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("when");
        QTest::newRow("before the answer") << "delay=3" << "at once";
        QTest::newRow("in mid-body") << kSlow << "after the first report";
        QTest::newRow("from a progress receiver") << kSlow << "in the first report";
        QTest::newRow("from the last progress report") << QString() << "in the last report";
    }
    void pauseEndsSilently()
    {
        QFETCH(QString, query);
        QFETCH(QString, when);
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        bool paused = false;
        connect(downloader, &VumoHttpDownloader::progress_bytes, this, [&](qint64 received, qint64 total) {
            const bool now = when == QLatin1String("in the first report") || (when == QLatin1String("in the last report") && received == total);
            if (now && !paused) {
                paused = true;
                downloader->pause();
            }
        });
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?") + query));
        if (when == QLatin1String("after the first report"))
            QTRY_VERIFY_WITH_TIMEOUT(recorder.progressCount() > 0, 30000);
        if (!when.startsWith(QLatin1String("in ")))
            downloader->pause();
        QTRY_VERIFY_WITH_TIMEOUT(paused || !when.startsWith(QLatin1String("in ")), 30000);
        // The partial file goes at once, not when the transfer winds down.
        QCOMPARE(folderEntries(packageDir()), QStringList());
        // The transfer itself is let go of, not only the file: no connection stays open. Qt's network
        // thread may still open and close one right after the reply ended, so a single look at no
        // connection proves nothing; none for a second does.
        QVERIFY(noConnectionStaysOpen(m_server->port()));
        const int progressAtPause = recorder.progressCount();

        // A later attempt works, and nothing of the paused one shows up while it runs.
        paused = true;
        downloader->download(url(QStringLiteral("/pkg/other.zip")));
        QVERIFY(recorder.waitForEnd());
        QTest::qWait(500);
        QCOMPARE(recorder.outcome(), QStringLiteral("complete"));
        QCOMPARE(folderEntries(packageDir()), QStringList{QStringLiteral("other.zip")});
        QVERIFY(recorder.progressCount() > progressAtPause);
    }

    void newDownloadReplacesTheRunningOne()
    {
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?") + kSlow));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.progressCount() > 0, 30000);
        downloader->download(url(QStringLiteral("/pkg/other.zip")));
        QVERIFY(recorder.waitForEnd());
        QTest::qWait(500);
        QCOMPARE(recorder.outcome(), QStringLiteral("complete"));
        QCOMPARE(folderEntries(packageDir()), QStringList{QStringLiteral("other.zip")});
        QVERIFY(readFile(QDir(packageDir()).filePath(QStringLiteral("other.zip"))) == served(QStringLiteral("other.zip")));
    }

    // A program that quits in mid-download (the user cancelled) ends cleanly, leaks included under
    // the sanitizers, and leaves no partial file.
    void quittingMidTransferEndsCleanly()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VUMO_QUIT_MID_DOWNLOAD_CHILD),
                    {url(QStringLiteral("/pkg/app_1.2.zip?") + kSlow).toString(), packageDir()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(folderEntries(packageDir()), QStringList());
    }

    void destroyingMidTransferIsSafe_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("before the answer") << "delay=3";
        QTest::newRow("in mid-body") << kSlow;
    }
    void destroyingMidTransferIsSafe()
    {
        QFETCH(QString, query);
        VumoHttpDownloader *downloader = newDownloader();
        DownloadRecorder recorder(downloader);
        downloader->download(url(QStringLiteral("/pkg/app_1.2.zip?") + query));
        if (query.startsWith(QLatin1String("slow")))
            QTRY_VERIFY_WITH_TIMEOUT(recorder.progressCount() > 0, 30000);
        const int progressBefore = recorder.progressCount();
        m_downloader.reset();
        // Tearing the transfer down must not end the attempt with a signal from the destructor.
        QCOMPARE(recorder.outcome(), QStringLiteral("none"));
        QCOMPARE(recorder.progressCount(), progressBefore);
        QCOMPARE(folderEntries(packageDir()), QStringList());
        QVERIFY(noConnectionStaysOpen(m_server->port()));
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
