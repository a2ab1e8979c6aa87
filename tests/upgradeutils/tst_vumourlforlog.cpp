// Addresses in log lines: credentials and tokens never reach the log.

#include <vumo_upgrade/VumoUrlForLog.h>

#include <QtTest>

using Vumo::Upgrade::textForLog;

class TestVumoUrlForLog : public QObject
{
    Q_OBJECT
private slots:
    void textForLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain address") << "start http://h:8/pkg/a.zip end" << "start http://h:8/pkg/a.zip end";
        QTest::newRow("user and password") << "http://user:s3cret@h/pkg/a.zip" << "http://h/pkg/a.zip";
        QTest::newRow("token in the query") << "https://h/a.zip?token=t0ken#x" << "https://h/a.zip";
        QTest::newRow("inside JSON") << R"({"download_url": "http://u:s3cret@h/a.zip?t=t0ken", "md5": "AB"})"
                                     << R"({"download_url": "http://h/a.zip", "md5": "AB"})";
        QTest::newRow("JSON-escaped slashes") << R"({"url":"http:\/\/u:s3cret@h\/a.zip"})" << R"({"url":"http://h/a.zip"})";
        QTest::newRow("two addresses") << "ftp://a:b@h/x and http://c:d@k/y" << "ftp://h/x and http://k/y";
        QTest::newRow("no address") << "code:0, message:ok" << "code:0, message:ok";
    }
    void textForLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::textForLog(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestVumoUrlForLog)
#include "tst_vumourlforlog.moc"
