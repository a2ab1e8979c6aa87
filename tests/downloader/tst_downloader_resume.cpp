// Restarted downloads against the local HTTP server cutting the body: with ranges offered, each attempt
// continues where the last one stopped; without them, or when the file changed in between, it starts
// over; either way the file in the end is the one served now.
#include "download_recorder.h"
#include "test_files.h"

#include <vumo_test/http_server.h>
#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

using Vumo::Upgrade::VumoHttpDownloader;

namespace {

constexpr qint64 kPackageSize = 2 * 1024 * 1024;
constexpr int kMaxAttempts = 6; // the first and five restarts, as the updater allows

// One line per request as the server saw it, to compare what each attempt asked for.
QString askedFor(const QString &attempt, const QString &range, bool ifRange)
{
    return QStringLiteral("attempt %1: Range \"%2\", If-Range %3").arg(attempt, range, ifRange ? "yes" : "no");
}

} // namespace

class TestDownloaderResume : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<vumo::test::HttpServer> m_server;

    QString served() const { return m_root.filePath(QStringLiteral("pkg/app_1001.zip")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("pkg")));
        try {
            m_server = vumo::test::HttpServer::start(m_root.path().toStdString());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void restartsContinueOrStartOver_data()
    {
        QTest::addColumn<QStringList>("answers");  // fault parameters of each attempt's answer
        QTest::addColumn<bool>("changeAfterFirst");  // the served file changes after the first attempt
        QTest::addColumn<QList<qint64>>("rangeStarts"); // the Range each attempt asks for, -1 for none
        QTest::addColumn<bool>("continues");            // no byte is fetched twice
        QTest::newRow("ranges, cut twice") << QStringList{"ranges=1&drop=300000", "ranges=1&drop=1000000", "ranges=1"}
                                           << false << QList<qint64>{-1, 300000, 1300000} << true;
        QTest::newRow("ranges, cut at the first byte and the last") << QStringList{"ranges=1&drop=1", "ranges=1&drop=2097150", "ranges=1"}
                                                                     << false << QList<qint64>{-1, 1, 2097151} << true;
        QTest::newRow("ranges, cut five times")
            << QStringList{"ranges=1&drop=400000", "ranges=1&drop=400000", "ranges=1&drop=400000", "ranges=1&drop=400000",
                           "ranges=1&drop=400000", "ranges=1"}
            << false << QList<qint64>{-1, 400000, 800000, 1200000, 1600000, 2000000} << true;
        QTest::newRow("no ranges offered") << QStringList{"drop=300000", "drop=1000000", "ranges=0"} << false
                                           << QList<qint64>{-1, -1, -1} << false;
        QTest::newRow("file changed between attempts") << QStringList{"ranges=1&drop=1000000", "ranges=1"} << true
                                                       << QList<qint64>{-1, 1000000} << false;
        QTest::newRow("a failed answer drops the partial file") << QStringList{"ranges=1&drop=500000", "status=503", "ranges=1"}
                                                               << false << QList<qint64>{-1, 500000, -1} << false;
    }

    void restartsContinueOrStartOver()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, changeAfterFirst);
        QFETCH(QList<qint64>, rangeStarts);
        QFETCH(bool, continues);
        QVERIFY(writeFile(served(), patternBytes(kPackageSize, 1)));
        static int row = 0;
        ++row;
        // Each attempt's address names its answer and the attempt: a request Qt sends again on its own,
        // after the server closed early, then gets the same answer and cannot take our next attempt's.
        const auto attemptUrl = [&](int attempt) {
            const QString query = QStringLiteral("row=%1&attempt=%2&%3").arg(row).arg(attempt).arg(answers.at(qMin(attempt, answers.size() - 1)));
            return QUrl(QString::fromStdString(m_server->url("/pkg/app_1001.zip?" + query.toStdString())));
        };

        QTemporaryDir sandbox;
        VumoHttpDownloader::ResumePoint point;
        QStringList outcomes;
        for (int attempt = 0; attempt < kMaxAttempts && !outcomes.contains(QStringLiteral("complete")); ++attempt) {
            // A new downloader each time, as the updater makes one per attempt.
            VumoHttpDownloader downloader;
            downloader.setFileMode(sandbox.path());
            downloader.setTimeout(10000);
            downloader.resumeFrom(point);
            DownloadRecorder recorder(&downloader);
            const QUrl url = attemptUrl(attempt);
            downloader.download(url);
            QVERIFY(recorder.waitForEnd());
            outcomes << recorder.outcome();
            point = downloader.resumePoint();
            if (!point.isEmpty()) {
                QCOMPARE(point.url, url);
                point.url = attemptUrl(attempt + 1); // the same file, as the next attempt addresses it
            }
            if (attempt == 0 && changeAfterFirst)
                QVERIFY(writeFile(served(), patternBytes(kPackageSize + 7, 2)));
        }
        QCOMPARE(outcomes.size(), answers.size());
        QCOMPARE(outcomes.last(), QStringLiteral("complete"));
        QVERIFY(readFile(sandbox.filePath("app_1001.zip")) == readFile(served()));
        QCOMPARE(folderEntries(sandbox.path()), QStringList{"app_1001.zip"});

        // What each attempt asked for; Qt's own repeats of a request are the same line again.
        QStringList expected;
        for (int i = 0; i < answers.size(); ++i)
            expected << askedFor(QString::number(i), rangeStarts.at(i) < 0 ? QString() : QStringLiteral("bytes=%1-").arg(rangeStarts.at(i)),
                                 rangeStarts.at(i) >= 0);
        QStringList asked;
        for (const std::string &text : m_server->requests()) {
            const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            const QUrlQuery query(request.value("query").toString());
            if (query.queryItemValue(QStringLiteral("row")) != QString::number(row))
                continue;
            const QJsonObject headers = request.value("headers").toObject();
            asked << askedFor(query.queryItemValue(QStringLiteral("attempt")), headers.value("Range").toString(),
                              headers.contains("If-Range"));
        }
        asked.removeDuplicates();
        QCOMPARE(asked, expected);
        // Body bytes sent in all: each answer's cut, the rest of the file for the last one.
        qint64 fetched = 0;
        for (int i = 0; i < answers.size(); ++i) {
            const QStringList parameters = answers.at(i).split(QLatin1Char('&'));
            const QStringList drop = parameters.filter(QStringLiteral("drop="));
            const QStringList status = parameters.filter(QStringLiteral("status="));
            const bool honoured = rangeStarts.at(i) >= 0 && !(changeAfterFirst && i == 1);
            if (!drop.isEmpty())
                fetched += drop.first().mid(5).toLongLong();
            else if (status.isEmpty())
                fetched += QFileInfo(served()).size() - (honoured ? rangeStarts.at(i) : 0);
        }
        QCOMPARE(fetched <= QFileInfo(served()).size() * 11 / 10, continues);
    }
};

QTEST_GUILESS_MAIN(TestDownloaderResume)
#include "tst_downloader_resume.moc"
