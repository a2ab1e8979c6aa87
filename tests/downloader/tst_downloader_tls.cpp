// VumoHttpDownloader over HTTPS: certificates are checked, and redirects never leave TLS.

#include "download_recorder.h"
#include "test_files.h"

#include <vumo_test/http_server.h>
#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QDir>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using Vumo::Upgrade::VumoHttpDownloader;

class TestDownloaderTls : public QObject
{
    Q_OBJECT

private:
    // A self-signed certificate for 127.0.0.1, made fresh for this run.
    bool makeCertificate()
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       m_root.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"), m_root.filePath(QStringLiteral("cert.pem"))});
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    }

    bool startProxy()
    {
        m_proxy.setProgram(QStringLiteral(VUMO_TEST_PYTHON3));
        m_proxy.setArguments({QStringLiteral(VUMO_TLS_PROXY_SCRIPT), QStringLiteral("--backend"), QString::number(m_server->port()),
                              QStringLiteral("--cert"), m_root.filePath(QStringLiteral("cert.pem")), QStringLiteral("--key"),
                              m_root.filePath(QStringLiteral("key.pem"))});
        m_proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proxy.start();
        if (!QTest::qWaitFor([this] { return m_proxy.canReadLine() || m_proxy.state() == QProcess::NotRunning; }, 60000))
            return false;
        const QByteArray line = m_proxy.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return false;
        m_proxyPort = line.mid(5).toInt();
        return m_proxyPort > 0;
    }

    QTemporaryDir m_root;
    std::unique_ptr<vumo::test::HttpServer> m_server;
    QProcess m_proxy;
    int m_proxyPort = 0;
    QSslConfiguration m_originalTls;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("pkg")));
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("pkg/app.zip")), patternBytes(512 * 1024, 3)));
        try {
            m_server = vumo::test::HttpServer::start(m_root.path().toStdString());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(makeCertificate());
        QVERIFY(startProxy());
        m_originalTls = QSslConfiguration::defaultConfiguration();
    }

    void cleanupTestCase()
    {
        QSslConfiguration::setDefaultConfiguration(m_originalTls);
        m_proxy.kill();
        m_proxy.waitForFinished(30000);
    }

    void certificatesAndRedirects_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        const QString tls = QStringLiteral("https://127.0.0.1:PROXY/pkg/");
        const QString handshakeFailed = QStringLiteral("error %1").arg(QNetworkReply::SslHandshakeFailedError);
        QTest::newRow("trusted certificate") << true << tls + "app.zip" << "complete";
        QTest::newRow("unknown issuer") << false << tls + "app.zip" << handshakeFailed;
        QTest::newRow("another host's certificate") << true << "https://localhost:PROXY/pkg/app.zip" << handshakeFailed;
        QTest::newRow("redirect within https") << true << tls + "start.zip?redirect=/pkg/app.zip" << "complete";
        QTest::newRow("redirect down to http")
            << true << tls + "start.zip?redirect=http%3A%2F%2F127.0.0.1%3AHTTP%2Fpkg%2Fapp.zip"
            << QStringLiteral("error %1").arg(QNetworkReply::InsecureRedirectError);
    }
    void certificatesAndRedirects()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        address.replace(QLatin1String("PROXY"), QString::number(m_proxyPort));
        address.replace(QLatin1String("HTTP"), QString::number(m_server->port()));
        QSslConfiguration tls = m_originalTls;
        if (trusted)
            tls.addCaCertificates(m_root.filePath(QStringLiteral("cert.pem")));
        QSslConfiguration::setDefaultConfiguration(tls);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        VumoHttpDownloader downloader;
        downloader.setFileMode(folder.path());
        DownloadRecorder recorder(&downloader);
        downloader.download(QUrl(address));
        QVERIFY(recorder.waitForEnd());
        QCOMPARE(recorder.outcome(), outcome);
        const QString stored = VumoHttpDownloader::fileNameForUrl(QUrl(address));
        QCOMPARE(folderEntries(folder.path()), outcome == QLatin1String("complete") ? QStringList{stored} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDownloaderTls)
#include "tst_downloader_tls.moc"
