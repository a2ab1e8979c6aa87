// The stand-in client asks the update service first and starts the updater only for a newer version;
// after an update it checks that it is the version it was promised. Decisions are checked as a table,
// then the real client program against the local HTTP server, with a recording stand-in for the updater.
#include "UpdateDecision.h"

#include <vumo_test/http_server.h>
#include <vumo_test/wait_until.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {

QByteArray answer(unsigned local, unsigned target)
{
    const QJsonObject data{{"local_version", double(local)}, {"target_version", double(target)},
                           {"download_url", "http://127.0.0.1:1/pkg/TamoVideoConference_1001.zip"},
                           {"package_md5", "9E107D9D372BB6826BD81D3542A419D6"}, {"update_type", 1}};
    return QJsonDocument(QJsonObject{{"code", 0}, {"message", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

void writeFile(const QString &path, const QByteArray &content, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    chmod(QFile::encodeName(path).constData(), mode);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUpdateDecision : public QObject
{
    Q_OBJECT

private:
    // A bundle around the real client program at version 1000, whose updater only records its
    // command line.
    struct ClientSandbox {
        QTemporaryDir root;
        QString bundle() const { return root.filePath("TamoVideoConference.app"); }
        QString record() const { return root.filePath("updater.rec"); }
        QString service() const { return root.filePath("service"); }

        ClientSandbox()
        {
            const QString client = bundle() + "/Contents/MacOS/TamoVideoConference";
            QDir().mkpath(QFileInfo(client).path());
            QFile::copy(QStringLiteral(VUMO_TEST_CLIENT), client);
            writeFile(bundle() + "/Contents/Resources/version.txt", "1000\n");
            writeFile(bundle() + "/Contents/Upgrade/TamoVideoConferenceUpgrade",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VUMO_TEST_STAGING_RECORD\"\n", 0755);
            QDir().mkpath(service());
            QDir().mkpath(root.filePath("run"));
            chmod(QFile::encodeName(root.filePath("run")).constData(), 0700);
        }

        QProcessEnvironment environment(const std::string &updateUrl) const
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("XDG_DATA_HOME", root.filePath("data"));
            env.insert("XDG_CACHE_HOME", root.filePath("cache"));
            env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
            env.insert("VUMO_APPDC_UPDATE_URL", QString::fromStdString(updateUrl));
            env.remove("VUMO_APPDC_LOCAL_VERSION");
            env.insert("VUMO_TEST_STAGING_RECORD", record());
            return env;
        }
    };

    // Starts the client, waits for a line of its own, and leaves it running in process.
    static bool runUntil(QProcess &process, const ClientSandbox &sandbox, const QProcessEnvironment &env,
                         const QStringList &args, const QString &line, QString *output)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(sandbox.bundle() + "/Contents/MacOS/TamoVideoConference", args);
        return vumo::test::waitUntil([&] {
            process.waitForReadyRead(10);
            *output += QString::fromUtf8(process.readAllStandardOutput());
            return output->contains(line);
        });
    }

private slots:
    void decisions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<unsigned>("installed");
        QTest::addColumn<int>("kind");
        QTest::newRow("newer") << 0 << answer(1000, 1001) << 1000u << int(UpdateDecision::Newer);
        QTest::newRow("same") << 0 << answer(1000, 1000) << 1000u << int(UpdateDecision::Newest);
        QTest::newRow("older than installed") << 0 << answer(999, 1001) << 1002u << int(UpdateDecision::Newest);
        // The updater would say "newest" for it: starting it would only close the client.
        QTest::newRow("answer's local is not below its target") << 0 << answer(1001, 1001) << 1000u
                                                               << int(UpdateDecision::Newest);
        QTest::newRow("library error") << 1007 << QByteArray() << 1000u << int(UpdateDecision::Failed);
        QTest::newRow("service refusal") << 0 << QByteArray(R"({"code": 3, "message": "no"})") << 1000u
                                         << int(UpdateDecision::Failed);
        QTest::newRow("not JSON") << 0 << QByteArray("<html>") << 1000u << int(UpdateDecision::Failed);
    }

    void decisions()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, json);
        QFETCH(unsigned, installed);
        QFETCH(int, kind);
        const UpdateDecision decision = decideUpdate(code, QString::fromUtf8(json), installed);
        QCOMPARE(int(decision.kind), kind);
        QVERIFY(!decision.text.isEmpty());
    }

    void promiseIsCheckedOnce_data()
    {
        QTest::addColumn<unsigned>("installed");
        QTest::addColumn<QString>("line");
        QTest::newRow("promised version installed") << 1001u << "Updated to version 1001.";
        QTest::newRow("old version still there") << 1000u << "did not install: version 1000 is installed";
    }

    void promiseIsCheckedOnce()
    {
        QFETCH(unsigned, installed);
        QFETCH(QString, line);
        QTemporaryDir folder;
        QVERIFY(PromisedVersion::verify(folder.path(), installed).isEmpty());
        QVERIFY(PromisedVersion::remember(folder.path(), 1001));
        QVERIFY2(PromisedVersion::verify(folder.path(), installed).contains(line),
                 qPrintable(PromisedVersion::verify(folder.path(), installed)));
    }

    // "Check for updates" with nothing newer keeps the client open and starts no updater; with a newer
    // version the updater gets the answer, and the next start checks the version it finds.
    void clientAsksBeforeStartingTheUpdater()
    {
        ClientSandbox sandbox;
        const auto server = vumo::test::HttpServer::start(sandbox.service().toStdString());
        const QProcessEnvironment env = sandbox.environment(server->url("/update"));

        writeFile(sandbox.service() + "/update", answer(1000, 1000));
        QProcess newest;
        QString output;
        QVERIFY2(runUntil(newest, sandbox, env, {"--upgrade"}, "Version 1000 is the newest.", &output), qPrintable(output));
        QTest::qWait(1000);
        QCOMPARE(newest.state(), QProcess::Running);
        QVERIFY(!QFile::exists(sandbox.record()));
        newest.kill();
        newest.waitForFinished();

        writeFile(sandbox.service() + "/update", answer(1000, 1001));
        QProcess newer;
        output.clear();
        QVERIFY2(runUntil(newer, sandbox, env, {"--upgrade"}, "Version 1001 is available.", &output), qPrintable(output));
        QVERIFY(vumo::test::waitUntil([&] { return readFile(sandbox.record()).contains("-response_json="); }));
        QVERIFY(readFile(sandbox.record()).contains(QUrl::toPercentEncoding(QString::fromUtf8(answer(1000, 1001)))));
        newer.kill();
        newer.waitForFinished();

        // The updater did not change the bundle: the next start says so.
        QProcess after;
        output.clear();
        QVERIFY2(runUntil(after, sandbox, env, {}, "The update to version 1001 did not install", &output), qPrintable(output));
        after.kill();
        after.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestUpdateDecision)
#include "tst_update_decision.moc"
