// An update with an incremental package, run by the real updater from the staging bundle against an
// installed copy: downloaded from the local service, checked, unpacked and applied file by file. Run to
// its end the installed bundle is the new version; interrupted by a window close or a quit signal in
// the middle of the walk, it is rolled back to the old one. Either way, byte for byte, one relaunch.
#include "InstallerTestSupport.h"
#include "TreeSnapshot.h"

#include <vumo_test/http_server.h>
#include <vumo_test/wait_until.h>
#include <vumo_test/x_connection.h>
#include <vumo_test/x_session.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

using InstallerTest::RecordFile;

namespace {

constexpr int kWaitMs = 180000;
constexpr int kAppendedFiles = 20000;
const QString kManyFolder = QStringLiteral("Contents/Resources/many");

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

QString appendedName(int i) { return QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')); }

QJsonObject listEntry(int operation, const QString &name, const QString &folder)
{
    return {{"operation", operation}, {"name", name}, {"folder", folder}};
}

// Asks the window manager to close the updater's window, as Alt-F4 or a taskbar does.
bool requestWindowClose(const std::string &display, qint64 pid)
{
    vumo::test::XConnection x(display);
    bool found = false;
    for (const uint32_t window : x.clientList()) {
        const std::vector<uint32_t> windowPid = x.property32(window, "_NET_WM_PID");
        if (windowPid.empty() || windowPid.front() != uint32_t(pid))
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x.atom("_NET_CLOSE_WINDOW");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2; // from a pager or taskbar
        xcb_send_event(x.get(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        found = true;
    }
    // A round trip, so the request has reached the server before the connection goes.
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    return found;
}

void setMode(const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

enum class Interruption { None, WindowClose, Signal };

} // namespace

Q_DECLARE_METATYPE(Interruption)

class TestIncrementUpdate : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<vumo::test::XSession> xSession;
    std::unique_ptr<vumo::test::HttpServer> service;
    QTemporaryDir root;
    TreeSnapshot oldTree;
    TreeSnapshot newTree;
    QString path(const QString &relative) const { return root.filePath(relative); }
    QString installed() const { return path(QStringLiteral("installed/TamoVideoConference.app")); }
    QString staging() const { return path(QStringLiteral("staging/TamoVideoConference.app")); }

    // Version 1001: the record program upgraded (its new mode not runnable), the version file
    // upgraded, the report program's folder gains a file, a resource erased, and many appended files.
    void writePackage(const QString &package, QJsonArray *fileList)
    {
        QJsonArray archive;
        const auto add = [&](const QString &name, const QString &text, int mode) {
            archive.append(QJsonObject{{"name", name}, {"text", text}, {"mode", mode}});
        };
        add("Contents/Record/VumoRecord", "#!/bin/sh\nexit 0\n", 0644);
        fileList->append(listEntry(4, "VumoRecord", "Contents\\Record"));
        add("Contents/Resources/version.txt", "1001\n", 0644);
        fileList->append(listEntry(4, "version.txt", "\\Contents\\Resources\\"));
        add("Contents/Resources/obsolete.txt", "", 0644);
        fileList->append(listEntry(2, "obsolete.txt", "Contents/Resources"));
        for (int i = 0; i < kAppendedFiles; ++i) {
            add(kManyFolder + '/' + appendedName(i), appendedName(i), 0644);
            fileList->append(listEntry(1, appendedName(i), kManyFolder));
        }
        QFile archiveList(path("archive.json"));
        QVERIFY(archiveList.open(QIODevice::WriteOnly));
        archiveList.write(QJsonDocument(archive).toJson(QJsonDocument::Compact));
        archiveList.close();
        QVERIFY(run("python3", {VUMO_TEST_MAKE_PACKAGE, package, archiveList.fileName()}));
    }

    // The new version as the package and the chmod of the four programs leave it.
    TreeSnapshot expectedNewTree()
    {
        const QString expected = path("expected/TamoVideoConference.app");
        [&] { QVERIFY(run("cp", {"-a", staging(), expected})); }();
        InstallerTest::writeFile(expected + "/Contents/Record/VumoRecord", "#!/bin/sh\nexit 0\n");
        InstallerTest::writeFile(expected + "/Contents/Resources/version.txt", "1001\n");
        setMode(expected + "/Contents/Resources/version.txt", 0644);
        QFile::remove(expected + "/Contents/Resources/obsolete.txt");
        for (int i = 0; i < kAppendedFiles; ++i) {
            const QString file = expected + '/' + kManyFolder + '/' + appendedName(i);
            InstallerTest::writeFile(file, appendedName(i).toUtf8());
            setMode(file, 0644);
        }
        for (const char *program : {"/Contents/MacOS/TamoVideoConference", "/Contents/Upgrade/TamoVideoConferenceUpgrade",
                                    "/Contents/Record/VumoRecord", "/Contents/Report/VumoErrorReport"})
            setMode(expected + QLatin1String(program), 0755);
        return snapshotTree(expected);
    }

private slots:
    void initTestCase()
    {
        xSession = vumo::test::sharedXSession();
        xSession->exportDisplay();
        for (const char *folder : {"staging", "service/pkg", "expected"})
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        QVERIFY(run("cp", {"-a", VUMO_TEST_BUNDLE, staging()}));
        InstallerTest::writeFile(staging() + "/Contents/Resources/obsolete.txt", "old\n");
        setMode(staging() + "/Contents/Resources/obsolete.txt", 0644);
        oldTree = snapshotTree(staging());
        newTree = expectedNewTree();

        const QString package = path("service/pkg/TamoVideoConference_1001.zip");
        QJsonArray fileList;
        writePackage(package, &fileList);
        QFile packageFile(package);
        QVERIFY(packageFile.open(QIODevice::ReadOnly));
        const QByteArray md5 = QCryptographicHash::hash(packageFile.readAll(), QCryptographicHash::Md5).toHex().toUpper();

        service = vumo::test::HttpServer::start(path("service").toStdString());
        QJsonObject data{{"local_version", 1000},
                         {"target_version", 1001},
                         {"download_url", QString::fromStdString(service->url("/pkg/TamoVideoConference_1001.zip"))},
                         {"package_md5", QString::fromLatin1(md5)},
                         {"update_type", 1},
                         {"force", false},
                         {"files", fileList}};
        QFile answer(path("service/update"));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(QJsonDocument(QJsonObject{{"code", 0}, {"message", "ok"}, {"data", data}}).toJson());
    }

    void updateEndsInTheOldOrTheNewTree_data()
    {
        QTest::addColumn<Interruption>("interruption");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("run to its end") << Interruption::None << 0;
        QTest::newRow("window closed mid-walk") << Interruption::WindowClose << 0;
        QTest::newRow("SIGTERM mid-walk") << Interruption::Signal << int(SIGTERM);
        QTest::newRow("SIGHUP mid-walk") << Interruption::Signal << int(SIGHUP);
        QTest::newRow("SIGINT mid-walk") << Interruption::Signal << int(SIGINT);
    }

    void updateEndsInTheOldOrTheNewTree()
    {
        QFETCH(Interruption, interruption);
        QFETCH(int, signalNumber);
        const Run run = prepareRun();
        QProcess updater;
        startUpdater(run, service->url("/update"), &updater);

        if (interruption != Interruption::None) {
            // Some of the appended files have landed: the walk is under way.
            QVERIFY(waitForLanded(run, 100));
            if (interruption == Interruption::WindowClose)
                QVERIFY(requestWindowClose(xSession->display(), updater.processId()));
            else
                QCOMPARE(::kill(pid_t(updater.processId()), signalNumber), 0);
        }

        QVERIFY(updater.waitForFinished(kWaitMs));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);

        const QByteArray logText = readLog(run);
        const bool finished = logText.contains("code:300, sub code:0");
        const TreeSnapshot tree = snapshotTree(run.bundle);
        qInfo("%s", finished ? "the walk had finished before the interruption" : "interrupted mid-walk");
        if (interruption == Interruption::None || finished) {
            QVERIFY2(finished, "the run did not succeed");
            QVERIFY2(tree == newTree, qPrintable(describeDifference(tree, newTree)));
        } else {
            QVERIFY2(logText.contains("code:303, sub code:0"), "no rollback result logged");
            QVERIFY2(tree == oldTree, qPrintable(describeDifference(tree, oldTree)));
        }
        QCOMPARE(relaunches(run), QStringList{run.bundle + "/Contents/MacOS/TamoVideoConference"});
        QVERIFY(!QFileInfo::exists(run.journal()));
    }

    // SIGKILL leaves no process to roll back: the journal it leaves makes the next start of the
    // updater restore the old bundle before anything else, and the journal goes.
    void killedRunIsRestoredAtTheNextStart_data()
    {
        QTest::addColumn<int>("landedFiles");
        QTest::newRow("killed after the first file") << 1;
        QTest::newRow("killed a quarter through") << kAppendedFiles / 4;
        QTest::newRow("killed three quarters through") << kAppendedFiles * 3 / 4;
    }

    void killedRunIsRestoredAtTheNextStart()
    {
        QFETCH(int, landedFiles);
        const Run run = prepareRun();
        QProcess updater;
        startUpdater(run, service->url("/update"), &updater);
        QVERIFY(waitForLanded(run, landedFiles - 1));
        updater.kill();
        QVERIFY(updater.waitForFinished(kWaitMs));
        const bool finished = readLog(run).contains("code:300, sub code:0");
        if (finished)
            QSKIP("the walk ended before the kill");
        QVERIFY(QFileInfo::exists(run.journal()));
        QVERIFY(snapshotTree(run.bundle) != oldTree);

        // The next start has no update to find: it only has to restore, then is asked to quit.
        QProcess next;
        startUpdater(run, service->url("/no-update-here"), &next);
        QVERIFY(vumo::test::waitUntil([&] { return readLog(run).count("startUpgrade()] entry") == 2; },
                                      std::chrono::milliseconds(kWaitMs)));
        QVERIFY(readLog(run).contains("restored:true"));
        QCOMPARE(::kill(pid_t(next.processId()), SIGTERM), 0);
        QVERIFY(next.waitForFinished(kWaitMs));
        QCOMPARE(next.exitCode(), 0);

        const TreeSnapshot tree = snapshotTree(run.bundle);
        QVERIFY2(tree == oldTree, qPrintable(describeDifference(tree, oldTree)));
        QVERIFY(!QFileInfo::exists(run.journal()));
        QVERIFY(readLog(run).contains("unfinished installation of " + QFile::encodeName(run.bundle)));
    }

    // Outside an installation a quit signal ends the updater at once and cleanly: nothing installed,
    // nothing started, no journal.
    void quitSignalBeforeTheInstallEndsAtOnce()
    {
        const Run run = prepareRun();
        QProcess updater;
        startUpdater(run, service->url("/no-update-here"), &updater);
        QVERIFY(vumo::test::waitUntil([&] { return readLog(run).contains("startUpgrade()] entry"); },
                                      std::chrono::milliseconds(kWaitMs)));
        QCOMPARE(::kill(pid_t(updater.processId()), SIGTERM), 0);
        QVERIFY(updater.waitForFinished(kWaitMs));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(readLog(run).contains("signal 15, ending the run"));
        QCOMPARE(snapshotTree(run.bundle), oldTree);
        QVERIFY(relaunches(run).isEmpty());
        QVERIFY(!QFileInfo::exists(run.journal()));
    }

private:
    // The folders of one run: an installed copy of the old version, the updater's data and temporary
    // folders, and the record of the programs it started.
    struct Run {
        QString folder;
        QString bundle;
        QString journal() const { return folder + "/data/TamoVideoConference/install.journal"; }
    };

    Run prepareRun()
    {
        Run run;
        run.folder = path(QString::fromLatin1(QTest::currentTestFunction()) + '-'
                          + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        run.bundle = run.folder + "/installed/TamoVideoConference.app";
        for (const char *folder : {"/runtime", "/installed", "/data/AppData"})
            QDir().mkpath(run.folder + QLatin1String(folder));
        ::run("cp", {"-a", staging() + "/.", run.bundle});
        return run;
    }

    void startUpdater(const Run &run, const std::string &updateUrl, QProcess *updater)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LANG", "en_US.UTF-8");
        env.insert("VUMO_TEST_RECORD", run.folder + "/programs.rec");
        for (const char *program : {"VUMO_UPGRADE_KILLALL", "VUMO_UPGRADE_OPEN", "VUMO_UPGRADE_ADMIN"})
            env.insert(program, InstallerTest::recorderPath());
        env.insert("VUMO_UPGRADE_OS_VERSION", "10.14");
        env.insert("VUMO_APPDC_UPDATE_URL", QString::fromStdString(updateUrl));
        env.insert("VUMO_APPDC_LOCAL_VERSION", "1000");
        updater->setProcessEnvironment(env);
        updater->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        updater->start(staging() + "/Contents/Upgrade/TamoVideoConferenceUpgrade",
                       {"-app_name=TamoVideoConference", "-app_dir_path=" + run.bundle,
                        "-stand_app_data_path=" + run.folder + "/data/AppData",
                        "-stand_temp_path=" + run.folder + "/runtime"});
        QVERIFY(updater->waitForStarted());
    }

    static bool waitForLanded(const Run &run, int index)
    {
        const QString landed = run.bundle + '/' + kManyFolder + '/' + appendedName(index);
        return vumo::test::waitUntil([&] { return QFileInfo::exists(landed); }, std::chrono::milliseconds(kWaitMs),
                                     std::chrono::milliseconds(1));
    }

    static QByteArray readLog(const Run &run)
    {
        QFile log(run.folder + "/data/TamoVideoConference/logs/upgrade/vumo_appdc.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    static QStringList relaunches(const Run &run)
    {
        QStringList paths;
        for (const QStringList &argv : RecordFile(run.folder + "/programs.rec").records()) {
            if (argv.value(1) == "-a")
                paths << argv.value(2);
        }
        return paths;
    }
};

QTEST_GUILESS_MAIN(TestIncrementUpdate)
#include "tst_increment_update.moc"
