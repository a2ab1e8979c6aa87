// An update with a full package, run by the real updater from the staging bundle: the package is
// downloaded from the local service, checked, the client's processes closed, and the package handed to
// the desktop's opener (a recording stand-in for xdg-open); the installed bundle is left to the user.
#include "InstallerTestSupport.h"

#include <vumo_test/http_server.h>
#include <vumo_test/x_session.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using InstallerTest::RecordFile;

namespace {

constexpr int kWaitMs = 120000;

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

} // namespace

class TestFullUpdate : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<vumo::test::XSession> xSession;
    std::unique_ptr<vumo::test::HttpServer> service;
    QTemporaryDir root;
    QString path(const QString &relative) const { return root.filePath(relative); }
    QString installed() const { return path(QStringLiteral("installed/TamoVideoConference.app")); }
    QString staging() const { return path(QStringLiteral("staging/TamoVideoConference.app")); }

private slots:
    void initTestCase()
    {
        xSession = vumo::test::sharedXSession();
        for (const char *folder : {"installed", "staging", "service/pkg", "bin", "data/AppData"})
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        QVERIFY(run("cp", {"-a", VUMO_TEST_BUNDLE, installed()}));
        QVERIFY(run("cp", {"-a", VUMO_TEST_BUNDLE, staging()}));
        const QString package = path("service/pkg/TamoVideoConference_1001.tar.gz");
        QVERIFY(run("tar", {"-czf", package, "-C", path("installed"), "TamoVideoConference.app"}));
        QFile packageFile(package);
        QVERIFY(packageFile.open(QIODevice::ReadOnly));
        const QByteArray md5 = QCryptographicHash::hash(packageFile.readAll(), QCryptographicHash::Md5).toHex().toUpper();

        service = vumo::test::HttpServer::start(path("service").toStdString());
        const QString url = QString::fromStdString(service->url("/pkg/TamoVideoConference_1001.tar.gz"));
        QFile answer(path("service/update"));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(R"({"code":0,"message":"ok","data":{"local_version":1000,"target_version":1001,"download_url":")" +
                     url.toUtf8() + R"(","package_md5":")" + md5 +
                     R"(","update_type":2,"force":false,"files":[]}})");
        QVERIFY(QFile::link(InstallerTest::recorderPath(), path("bin/xdg-open")));
    }

    void fullPackageIsHandedToTheDesktop()
    {
        const QString record = path("programs.rec");
        const QString runtime = path("runtime");
        QVERIFY(QDir().mkdir(runtime));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LANG", "en_US.UTF-8");
        env.insert("PATH", path("bin") + ':' + env.value("PATH"));
        env.insert("VUMO_TEST_RECORD", record);
        for (const char *program : {"VUMO_UPGRADE_KILLALL", "VUMO_UPGRADE_OPEN", "VUMO_UPGRADE_ADMIN"})
            env.insert(program, InstallerTest::recorderPath());
        env.insert("VUMO_UPGRADE_OS_VERSION", "10.14");
        env.insert("VUMO_APPDC_UPDATE_URL", QString::fromStdString(service->url("/update")));
        env.insert("VUMO_APPDC_LOCAL_VERSION", "1000");
        QProcess updater;
        updater.setProcessEnvironment(env);
        updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        updater.start(staging() + "/Contents/Upgrade/TamoVideoConferenceUpgrade",
                      {"-app_name=TamoVideoConference", "-app_dir_path=" + installed(),
                       "-process_should_kill=VumoRecord%2CVumoErrorReport",
                       "-stand_app_data_path=" + path("data/AppData"), "-stand_temp_path=" + runtime});

        QVERIFY(updater.waitForFinished(kWaitMs));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);

        // The checked file itself, under its name in a folder of its own inside the package folder.
        const QString folderUrl =
            QUrl::fromLocalFile(runtime + "/TamoVideoConferenceUpdPkg/").toString(QUrl::FullyEncoded);
        const auto opened = [&] {
            for (const QStringList &argv : RecordFile(record).records()) {
                if (argv.first().endsWith("/xdg-open") && argv.size() == 2 && argv.at(1).startsWith(folderUrl)
                    && argv.at(1).endsWith("/TamoVideoConference_1001.tar.gz"))
                    return true;
            }
            return false;
        };
        // The desktop's opener runs detached and may record after the updater ended.
        QVERIFY(QTest::qWaitFor(opened, kWaitMs));
        QStringList killed;
        for (const QStringList &argv : RecordFile(record).records()) {
            if (argv.value(1) == "-9")
                killed << argv.last();
        }
        QCOMPARE(killed.mid(killed.size() - 3), (QStringList{"VumoRecord", "VumoErrorReport", "TamoVideoConference"}));
        QFile log(path("data/TamoVideoConference/logs/upgrade/vumo_appdc.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("code:300, sub code:0"));
        QCOMPARE(QFileInfo(runtime + "/TamoVideoConferenceUpdPkg").permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(run("diff", {"-r", "--no-dereference", VUMO_TEST_BUNDLE, installed()}));
    }
};

QTEST_GUILESS_MAIN(TestFullUpdate)
#include "tst_full_update.moc"
