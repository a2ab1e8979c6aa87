#include "entry_child.h"
#include "updater_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>

namespace {

const QString kStartUpgrade = QStringLiteral("[Upgrade][bool VumoUpgradeController::startUpgrade()] entry");
// The window's first log line, written as it is built.
const QString kWindowBuilt =
    QStringLiteral("[Upgrade][void VumoUpgradeWindow::setWebsite(const QString&)] website:https://www.tamovideo.example/download");
const QString kUninitialize = QStringLiteral("[Entry][void VumoUpgradeEntry::uninitialize()] entry");
const QString kTimerSuccessFalse =
    QStringLiteral("[Entry][void VumoUpgradeEntry::onPreferenceUpdated(bool)] success:false");

struct ChildResult {
    int exitCode = -1;
    QJsonObject values;
    QString errorText;
};

ChildResult runChild(const QStringList &arguments, const QProcessEnvironment &extraEnv = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    env.insert(extraEnv);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--entry-child")} + arguments);
    child.waitForFinished(60000);
    ChildResult result;
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.values = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    result.errorText = QString::fromUtf8(child.readAllStandardError());
    return result;
}

// The two required paths first, so that a later value of the same option wins.
QStringList withRequiredPaths(const QTemporaryDir &dir, const QStringList &arguments)
{
    return QStringList{"-stand_temp_path=" + dir.path() + "/Temp", "-stand_app_data_path=" + dir.path() + "/AppData"} +
           arguments;
}

// Whether the lines appear in the log in this order; with `adjacent`, with nothing in between.
bool appearInOrder(const QStringList &log, const QStringList &lines, bool adjacent)
{
    int at = log.indexOf(lines.first());
    for (int i = 1; at >= 0 && i < lines.size(); ++i) {
        const int next = log.indexOf(lines.at(i), at + 1);
        at = (adjacent && next != at + 1) ? -1 : next;
    }
    return at >= 0;
}

} // namespace

class TestUpgradeStartup : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void commandLineErrors_data();
    void commandLineErrors();
    void missingRequiredPath_data();
    void missingRequiredPath();
    void appFolderIsComputedOnce_data();
    void appFolderIsComputedOnce();
    void scaleFactor_data();
    void scaleFactor();
    void startupEnvironmentIsGivenBack_data();
    void startupEnvironmentIsGivenBack();

    void normalStartupReachesTheUpgrade();
    void language_data();
    void language();
    void scriptedStartupFlows_data();
    void scriptedStartupFlows();
    void missingExportsEndWithoutWindow_data();
    void missingExportsEndWithoutWindow();
    void longLogLineIsCut();
    void crashLeavesDump();
};

void TestUpgradeStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("expected");

    const QString site = QStringLiteral(VUMO_OFFICIAL_WEBSITE "/download");
    QTest::newRow("list decoded before split")
        << QStringList{"-process_should_kill=a%2Cb"} << "processes" << QJsonValue(QJsonArray{"a", "b"});
    QTest::newRow("empty parts kept")
        << QStringList{"-process_should_kill=a,,b"} << "processes" << QJsonValue(QJsonArray{"a", "", "b"});
    QTest::newRow("absent list") << QStringList{} << "processes" << QJsonValue(QJsonArray{});
    QTest::newRow("empty list") << QStringList{"-process_should_kill="} << "processes" << QJsonValue(QJsonArray{});
    QTest::newRow("json decoded") << QStringList{"-response_json=%7B%7D"} << "response_json" << QJsonValue("{}");
    QTest::newRow("utf-8 decoded") << QStringList{"-stand_temp_path=/tmp/%E4%B8%AD"} << "temp_path"
                                   << QJsonValue(QString::fromUtf8("/tmp/\xE4\xB8\xAD"));
    QTest::newRow("default website") << QStringList{} << "website" << QJsonValue(site);
    QTest::newRow("given website") << QStringList{"-offcial_website=https://w.example"} << "website"
                                   << QJsonValue("https://w.example/download");
    QTest::newRow("double dash") << QStringList{"--app_name=Caller"} << "caller" << QJsonValue("Caller");
    QTest::newRow("separate value") << QStringList{"-sdk_version", "6.1"} << "sdk_version" << QJsonValue("6.1");
    QTest::newRow("path kept as given") << QStringList{"-app_dir_path=/a%20b"} << "app_dir_path"
                                        << QJsonValue("/a%20b");
    QTest::newRow("engine version") << QStringList{"-engine_version=3.2.1"} << "engine_version"
                                    << QJsonValue("3.2.1");
}

void TestUpgradeStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QJsonValue, expected);
    QTemporaryDir dir;
    const ChildResult result = runChild(withRequiredPaths(dir, arguments));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.values.value(field), expected);
}

void TestUpgradeStartup::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"-bogus=1"} << "Unknown option 'bogus'.";
    QTest::newRow("missing value") << QStringList{"-app_name"} << "Missing value after '-app_name'.";
    QTest::newRow("positional help") << QStringList{"-help"} << "Unknown option 'help'.";
}

void TestUpgradeStartup::commandLineErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ChildResult result = runChild(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errorText.contains(message), qPrintable(result.errorText));
    QVERIFY(result.values.isEmpty());
}

void TestUpgradeStartup::missingRequiredPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("missing");
    QTest::newRow("no app data path") << QStringList{"-stand_temp_path=@/Temp"} << "-stand_app_data_path";
    QTest::newRow("no temp path") << QStringList{"-stand_app_data_path=@/AppData"} << "-stand_temp_path";
    QTest::newRow("empty temp path") << QStringList{"-stand_app_data_path=@/AppData", "-stand_temp_path="}
                                     << "-stand_temp_path";
}

// Ends like the parser's own errors, before any folder is made or emptied: a missing app data path
// would otherwise make folders at the root, a missing temp path empty the working folder.
void TestUpgradeStartup::missingRequiredPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, missing);
    QTemporaryDir dir;
    const QString planted = dir.filePath("TamoVideoConferenceUpdPkg/keep.txt");
    QDir().mkpath(QFileInfo(planted).absolutePath());
    QFile(planted).open(QIODevice::WriteOnly);
    arguments.replaceInStrings("@", dir.path());

    QProcess child;
    child.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VUMO_UPDATER_PATH), arguments);
    QVERIFY(child.waitForFinished(60000));

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QString error = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(error.contains("Missing value after '" + missing + "'."), qPrintable(error));
    QVERIFY(QFileInfo::exists(planted));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"TamoVideoConferenceUpdPkg"});
}

// The parent of the given folder, taken as given: with a trailing separator that is the folder itself.
void TestUpgradeStartup::appFolderIsComputedOnce_data()
{
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "/Library/AppData" << "/Library/TamoVideoConference";
    QTest::newRow("trailing separator") << "/Library/AppData/" << "/Library/AppData/TamoVideoConference";
}

void TestUpgradeStartup::appFolderIsComputedOnce()
{
    QFETCH(QString, dataPath);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const ChildResult result = runChild(withRequiredPaths(dir, {"-stand_app_data_path=" + dir.path() + dataPath}));
    const QString expected = dir.path() + folder;
    QCOMPARE(result.values.value("app_folder_first").toString(), expected);
    QCOMPARE(result.values.value("app_folder_second").toString(), expected);
    QVERIFY(QDir(expected).exists());
}

void TestUpgradeStartup::scaleFactor_data()
{
    QTest::addColumn<QString>("qtScale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << "1" << "100";
    QTest::newRow("1.5") << "1.5" << "150";
    QTest::newRow("2") << "2" << "200";
}

void TestUpgradeStartup::scaleFactor()
{
    QFETCH(QString, qtScale);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QProcessEnvironment env;
    env.insert("QT_SCALE_FACTOR", qtScale);
    const ChildResult result = runChild(withRequiredPaths(dir, {}), env);
    QCOMPARE(result.values.value("scale_factor").toString(), expected);
}

void TestUpgradeStartup::startupEnvironmentIsGivenBack_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // Turned off for the start-up only: the programs the updater starts, the client among them,
    // must not inherit it.
    QTest::newRow("not set") << QString() << "(unset)";
    QTest::newRow("set by the caller") << "xcb_glx" << "xcb_glx";
}

void TestUpgradeStartup::startupEnvironmentIsGivenBack()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QProcessEnvironment env;
    if (!given.isNull())
        env.insert("QT_XCB_GL_INTEGRATION", given);
    const ChildResult result = runChild(
        {"-stand_app_data_path=" + dir.path() + "/AppData", "-stand_temp_path=" + dir.path() + "/temp"}, env);
    QCOMPARE(result.values.value("gl_integration_variable").toString(), expected);
}

void TestUpgradeStartup::normalStartupReachesTheUpgrade()
{
    UpdaterRun run;
    run.start({"-app_name=TamoVideoConference", "-process_should_kill=VumoRecord"});
    QVERIFY2(run.waitForLogLine(kStartUpgrade), qPrintable(run.logLines().join('\n')));

    const QStringList log = run.logLines();
    const QString logFolder = run.appFolder() + "/logs/upgrade";
    QCOMPARE(log.first(), "[Entry][void VumoUpgradeEntry::initLogger()] path: " + logFolder);
    QCOMPARE(log.at(1), QStringLiteral("[Entry][bool VumoUpgradeEntry::initialize()] entry"));
    QVERIFY(log.contains("[Entry][void VumoUpgradeEntry::onAppDCInitFinished(int)] code:0"));
    QVERIFY(log.contains("[Upgrade][void VumoUpgradeController::setProcessesShouldKill(const QStringList&)] "
                         "process:VumoRecord"));
    // The request reaches the controller through its setters, in the order log readers know.
    QStringList handOver;
    for (const QString &line : log.filter("[Upgrade][void VumoUpgradeController::set"))
        handOver << line.section(QLatin1Char(']'), 1, 1).mid(1);
    QCOMPARE(handOver, (QStringList{"void VumoUpgradeController::setCaller(const QString&)",
                                    "void VumoUpgradeController::setSdkVersion(const QString&)",
                                    "void VumoUpgradeController::setEngineVersion(const QString&)",
                                    "void VumoUpgradeController::setInstalledApplicationDirPath(const QString&)",
                                    "void VumoUpgradeController::setWebsite(const QString&)",
                                    "void VumoUpgradeController::setAppResponseJson(const QString&)",
                                    "void VumoUpgradeController::setProcessesShouldKill(const QStringList&)",
                                    "void VumoUpgradeController::setStandardTempLocation(const QString&)"}));
    QVERIFY(log.contains("[Entry][void VumoUpgradeEntry::onPreferenceUpdated(bool)] success:true"));
    QCOMPARE(log.count(kStartUpgrade), 1);
    QVERIFY(QDir(run.appFolder() + "/misc").exists());
    QVERIFY(QDir(run.appFolder() + "/dump").exists());
    QVERIFY(!log.contains(kUninitialize));
}

void TestUpgradeStartup::language_data()
{
    QTest::addColumn<int>("setting");   // -1: none
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("setting 7") << 7 << "en_US.UTF-8" << "en";
    QTest::newRow("setting 1") << 1 << "en_US.UTF-8" << "zh_TW";
    QTest::newRow("korean system") << -1 << "ko_KR.UTF-8" << "ko";
    QTest::newRow("japanese system") << -1 << "ja_JP.UTF-8" << "ja";
    QTest::newRow("english system") << -1 << "en_GB.UTF-8" << "en";
    QTest::newRow("german system") << -1 << "de_DE.UTF-8" << "zh_CN";
}

void TestUpgradeStartup::language()
{
    QFETCH(int, setting);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    UpdaterRun run;
    run.environment().insert("LANG", locale);
    if (setting >= 0)
        run.writeLanguageSetting(setting);
    run.start({});
    const QString signature = "[Entry][QTranslator* VumoUpgradeEntry::initTranslator(const QString&, const QString&)] ";
    QVERIFY2(run.waitForLogLine(signature + "name:vumoutil, lang:" + expected), qPrintable(run.logLines().join('\n')));
    QVERIFY(run.logLines().contains(signature + "load :locale/brisklet_" + expected + " language result: true"));
}

void TestUpgradeStartup::scriptedStartupFlows_data()
{
    QTest::addColumn<QStringList>("script");        // NAME=value for VUMO_APPDC_SCRIPT_<NAME>
    QTest::addColumn<QStringList>("expectedRun");   // lines that must appear in this order
    QTest::addColumn<bool>("adjacent");             // ... with nothing in between
    QTest::addColumn<int>("startUpgradeCount");

    QTest::newRow("second start-up result ignored")
        << QStringList{"INIT_CODES=0,5"}
        << QStringList{"[Entry][void VumoUpgradeEntry::onAppDCInitFinished(int)] code:0"} << true << 1;
    QTest::newRow("no preference request starts at once")
        << QStringList{"PREFERENCE_SEQ=0"}
        << QStringList{"[Entry][VumoUpgradeEntry::onAppDCInitFinished(int)::<lambda()>] "
                       "vumo_appdc_preference_update seq: 0",
                       kTimerSuccessFalse, kStartUpgrade}
        << true << 1;
    QTest::newRow("the window is built during the wait, shown after it")
        << QStringList{"PREFERENCE_SEQ=0"}
        << QStringList{"[Entry][void VumoUpgradeEntry::onAppDCInitFinished(int)] code:0", kWindowBuilt,
                       "[Entry][VumoUpgradeEntry::onAppDCInitFinished(int)::<lambda()>] "
                       "vumo_appdc_preference_update seq: 0",
                       kStartUpgrade}
        << false << 1;
    QTest::newRow("every preference answer starts again")
        << QStringList{"PREFERENCE_SEQ=7", "PREFERENCE_ERRORS=0,3"}
        << QStringList{"[Entry][void VumoUpgradeEntry::onPreferenceUpdated(bool)] success:true", kStartUpgrade,
                       "[Entry][void VumoUpgradeEntry::onPreferenceUpdated(bool)] success:false", kStartUpgrade}
        << false << 2;
    QTest::newRow("failed start-up shows the fatal message")
        << QStringList{"INIT_CODES=9"}
        << QStringList{"[Entry][void VumoUpgradeEntry::onAppDCInitFinished(int)] code:9",
                       "[Upgrade][void VumoUpgradeController::fatalShow(const QString&)] entry"}
        << true << 0;
}

void TestUpgradeStartup::scriptedStartupFlows()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expectedRun);
    QFETCH(bool, adjacent);
    QFETCH(int, startUpgradeCount);
    UpdaterRun run;
    run.useAppDCVariant("scripted");
    run.script(script);
    run.start({});
    QVERIFY2(run.waitForLogLine(expectedRun.last()), qPrintable(run.logLines().join('\n')));
    // Give a late or repeated callback the chance to show up before counting.
    QTest::qWait(500);

    const QStringList log = run.logLines();
    QVERIFY2(appearInOrder(log, expectedRun, adjacent), qPrintable(log.join('\n')));
    QCOMPARE(log.count(kStartUpgrade), startUpgradeCount);
    QCOMPARE(log.filter("onAppDCInitFinished(int)] code:").size(), 1);
}

void TestUpgradeStartup::missingExportsEndWithoutWindow_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("failureLine");
    QTest::newRow("no init callback registration")
        << "no_reg_init_callback" << QStringList{}
        << "[Entry][bool VumoUpgradeEntryPrivate::regAppDCCallbacks(bool)] fail load vumo_appdc_reg_init_callback function";
    QTest::newRow("no preference callback registration")
        << "no_preference_reg_update_callback" << QStringList{}
        << "[Entry][bool VumoUpgradeEntryPrivate::regAppDCCallbacks(bool)] fail load "
           "vumo_appdc_preference_reg_update_callback function";
    QTest::newRow("no init") << "no_init" << QStringList{}
                             << "[Entry][bool VumoUpgradeEntry::initAppDC()] fail load vumo_appdc_init function";
    QTest::newRow("init refused") << "scripted" << QStringList{"INIT_RESULT=0"}
                                  << "[Entry][bool VumoUpgradeEntry::initAppDC()] fail to call vumo_appdc_init function";
}

void TestUpgradeStartup::missingExportsEndWithoutWindow()
{
    QFETCH(QString, variant);
    QFETCH(QStringList, script);
    QFETCH(QString, failureLine);
    UpdaterRun run;
    run.useAppDCVariant(variant);
    run.script(script);
    run.start({});
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 0);
    const QStringList log = run.logLines();
    QVERIFY2(log.contains(failureLine), qPrintable(log.join('\n')));
    QCOMPARE(log.last(), failureLine);
    QVERIFY(!log.contains(kUninitialize));
}

void TestUpgradeStartup::longLogLineIsCut()
{
    UpdaterRun run;
    run.start({"-app_name=" + QString(9000, 'x')});
    const QString prefix = "[Upgrade][void VumoUpgradeController::setCaller(const QString&)] ";
    QVERIFY(run.waitForLogLine(kStartUpgrade));
    const QStringList lines = run.logLines().filter(prefix);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().size(), 8195);
    QCOMPARE(lines.first(), prefix + QString(8195 - prefix.size(), 'x'));
}

void TestUpgradeStartup::crashLeavesDump()
{
    UpdaterRun run;
    run.start({});
    QVERIFY(run.waitForLogLine(kStartUpgrade));
    QCOMPARE(::kill(pid_t(run.processId()), SIGSEGV), 0);
    QVERIFY(run.waitForExit());
    QVERIFY(run.crashed());
    const QStringList dumps = QDir(run.appFolder() + "/dump").entryList({"*.dmp"}, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    QFile dump(run.appFolder() + "/dump/" + dumps.first());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QVERIFY(dump.readAll().contains("SIGSEGV"));
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--entry-child") == 0) {
        argv[1] = argv[0];
        return runEntryChild(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestUpgradeStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgrade_startup.moc"
