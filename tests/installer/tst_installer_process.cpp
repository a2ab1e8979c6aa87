// Running programs: both ways of the version rule, killing by name, relaunching the application.
#include "InstallerTestSupport.h"

#include "VumoLog.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QFutureSynchronizer>
#include <QtConcurrent>

#include <atomic>
#include <thread>

using namespace InstallerTest;

namespace {

const char *const kOlderWay = "10.14";
const char *const kNewerWay = "10.15";

// Words that a shell or a format string would change; every way must pass them on unchanged.
const QStringList kHostileArguments = {
    QStringLiteral("two words"), QStringLiteral("it's"),      QStringLiteral("\"quoted\""),
    QStringLiteral("$(touch pwned)"), QStringLiteral("`touch pwned`"), QStringLiteral("a;touch pwned"),
    QStringLiteral("line\nbreak"), QString(), QStringLiteral("*"), QStringLiteral("%s%n"),
};

enum class Program { Recorder, Missing, Empty };

constexpr int kWaitMs = 120000;

const char *const kProcessExecuteSignature =
    "static int VumoUpgradeInstaller::processExecute(const QString&, const QStringList&)";

} // namespace

Q_DECLARE_METATYPE(Program)

class TestInstallerProcess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString recordPath() const { return dir.filePath(QStringLiteral("record")); }
    QString missingProgram() const { return dir.filePath(QStringLiteral("no-such-program")); }
    QString adminRunner() const { return dir.filePath(QStringLiteral("admin")); }

    static void addBothWays()
    {
        QTest::addColumn<QByteArray>("osVersion");
        QTest::newRow("older") << QByteArray(kOlderWay);
        QTest::newRow("newer") << QByteArray(kNewerWay);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        LogFile::instance();
        qputenv("VUMO_TEST_RECORD", QFile::encodeName(recordPath()));
        // Stand-ins everywhere, so nothing is ever killed, elevated or opened for real.
        for (const char *name : {"VUMO_UPGRADE_OPEN", "VUMO_UPGRADE_KILLALL", "VUMO_UPGRADE_CHMOD", "VUMO_UPGRADE_CP"})
            qputenv(name, QFile::encodeName(recorderPath()));
        // The administrator runner is the stand-in under its own name, which makes it run its command.
        QVERIFY(QFile::link(recorderPath(), adminRunner()));
        qputenv("VUMO_UPGRADE_ADMIN", QFile::encodeName(adminRunner()));
        qputenv("VUMO_TEST_RUNNER", QFile::encodeName(adminRunner()));
    }

    void init() { QFile::remove(recordPath()); }

    void processExecute_data()
    {
        QTest::addColumn<QByteArray>("osVersion");
        QTest::addColumn<Program>("program");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("crash");
        QTest::addColumn<int>("expected");

        QTest::newRow("older, exit 0") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("0") << false << 0;
        QTest::newRow("older, exit 1") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("1") << false << 1;
        QTest::newRow("older, exit 42") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("42") << false << 42;
        QTest::newRow("older, crash") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("0") << true << -1;
        QTest::newRow("older, missing") << QByteArray(kOlderWay) << Program::Missing << QByteArray("0") << false << -2;
        QTest::newRow("newer, exit 0") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("0") << false << 1;
        QTest::newRow("newer, exit 1") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("1") << false << 1;
        QTest::newRow("newer, crash") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("0") << true << 1;
        QTest::newRow("newer, missing") << QByteArray(kNewerWay) << Program::Missing << QByteArray("0") << false << 1;
        QTest::newRow("older, empty") << QByteArray(kOlderWay) << Program::Empty << QByteArray("0") << false << -2;
        QTest::newRow("newer, empty") << QByteArray(kNewerWay) << Program::Empty << QByteArray("0") << false << 1;
        QTest::newRow("unreadable version") << QByteArray("ten") << Program::Recorder << QByteArray("7") << false << 7;
    }

    // The result follows the rule, the program got exactly its arguments, it had ended on return, and
    // the log tells which way it took.
    void processExecute()
    {
        QFETCH(QByteArray, osVersion);
        QFETCH(Program, program);
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, crash);
        QFETCH(int, expected);
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", osVersion);
        const ScopedEnv code("VUMO_TEST_EXIT_CODE", exitCode);
        const ScopedEnv crashing("VUMO_TEST_CRASH", crash ? "1" : "0");
        const QString path = program == Program::Recorder  ? recorderPath()
                             : program == Program::Missing ? missingProgram()
                                                           : QString();
        const bool newer = osVersion == kNewerWay;

        const qint64 mark = LogFile::instance().mark();
        const StderrCapture childStderr;
        QCOMPARE(VumoUpgradeInstaller::processExecute(path, kHostileArguments), expected);

        const RecordFile record(recordPath());
        if (program == Program::Recorder)
            QCOMPARE(record.records(), QList<QStringList>{QStringList{path} + kHostileArguments});
        else
            QVERIFY(!record.exists());
        const QString prefix = installerLine(kProcessExecuteSignature, QString());
        QCOMPARE(childStderr.text().contains((prefix + QStringLiteral("execv error\n")).toUtf8()),
                 program != Program::Recorder && newer);

        const QStringList log = LogFile::instance().messagesUntilMarker(mark);
        // One line in the log: the argument's line break is written escaped.
        const QString arguments =
            kHostileArguments.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        QCOMPARE(log.value(0), prefix + QStringLiteral("program name:%1, arguments:%2, mac version:%3")
                                            .arg(path, arguments, QString::fromLatin1(osVersion)));
        if (newer) {
            QCOMPARE(log.size(), 3);
            const QString pid = log.at(1).section(QStringLiteral("pid:"), 1);
            QCOMPARE(log.at(1), prefix + QStringLiteral("wait for finish..., pid:") + pid);
            QCOMPARE(log.at(2), prefix + QStringLiteral("Wait result is ") + pid);
        } else {
            QCOMPARE(log.mid(1), QStringList{prefix + QStringLiteral("result %1").arg(expected)});
        }
    }

    void processExecuteReturnsMinusOneOnlyWhenForkFails()
    {
        const QTemporaryDir logDir;
        QProcess probe;
        probe.start(QStringLiteral(VUMO_TEST_FORK_REFUSED), {logDir.path(), recorderPath()});
        QVERIFY(probe.waitForFinished(kWaitMs));
        if (probe.exitCode() == 77)
            QSKIP("fork cannot be refused here (no seccomp filter)");
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("-1"));
        QFile log(logDir.filePath(QStringLiteral("vumo_appdc.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(installerLine(kProcessExecuteSignature, QStringLiteral("fork error")).toUtf8()));
        QVERIFY(!RecordFile(recordPath()).exists());
    }

    // Children forked from pool workers must not need any lock that the logging threads hold.
    void forkFromPoolWorkersWhileOtherThreadsLog()
    {
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", kNewerWay);
        std::atomic<bool> stop{false};
        std::vector<std::thread> loggers;
        for (int i = 0; i < 4; ++i)
            loggers.emplace_back([&stop, i] {
                const QString filler(300, QLatin1Char('x'));
                while (!stop)
                    VUMO_LOG(VumoLogModule::Installer, "logger %d %s", i, VUMO_UTF8(filler));
            });

        // The installers' tasks run on the global pool; so do these.
        constexpr int kRuns = 200;
        QFutureSynchronizer<int> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.addFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this, i] {
                return VumoUpgradeInstaller::processExecute(recorderPath(), {QString::number(i), QStringLiteral("a b")});
            }));
        runs.waitForFinished();
        stop = true;
        for (std::thread &logger : loggers)
            logger.join();

        for (const QFuture<int> &run : runs.futures())
            QCOMPARE(run.result(), 1);
        QSet<QString> seen;
        for (const QStringList &record : RecordFile(recordPath()).records()) {
            QCOMPARE(record.size(), 3);
            QCOMPARE(record.at(2), QStringLiteral("a b"));
            seen.insert(record.at(1));
        }
        QCOMPARE(seen.size(), kRuns);
    }

    void runAppProcess_data()
    {
        QTest::addColumn<QByteArray>("osVersion");
        QTest::addColumn<Program>("program");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("crash");
        QTest::addColumn<bool>("expected");

        // A program that ran and failed has not started the application: only exit code 0 counts.
        QTest::newRow("older, exit 0") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("0") << false << true;
        QTest::newRow("older, exit 1") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("1") << false << false;
        QTest::newRow("older, exit 255") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("255") << false << false;
        QTest::newRow("older, crash (-1)") << QByteArray(kOlderWay) << Program::Recorder << QByteArray("0") << true << false;
        QTest::newRow("older, missing (-2)") << QByteArray(kOlderWay) << Program::Missing << QByteArray("0") << false << false;
        QTest::newRow("newer, exit 0") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("0") << false << true;
        QTest::newRow("newer, exit 3") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("3") << false << false;
        QTest::newRow("newer, crash") << QByteArray(kNewerWay) << Program::Recorder << QByteArray("0") << true << false;
        QTest::newRow("newer, missing") << QByteArray(kNewerWay) << Program::Missing << QByteArray("0") << false << false;
    }

    void runAppProcess()
    {
        QFETCH(QByteArray, osVersion);
        QFETCH(Program, program);
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, crash);
        QFETCH(bool, expected);
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", osVersion);
        const ScopedEnv code("VUMO_TEST_EXIT_CODE", exitCode);
        const ScopedEnv crashing("VUMO_TEST_CRASH", crash ? "1" : "0");
        const QString open = program == Program::Recorder ? recorderPath() : missingProgram();
        const ScopedEnv openProgram("VUMO_UPGRADE_OPEN", QFile::encodeName(open));

        PlainInstaller installer;
        installer.setInstalledApplicationDirPath(dir.filePath(QStringLiteral("My App.app")));
        QCOMPARE(installer.runAppProcess(), expected);
        if (program == Program::Recorder) {
            const QString executable = dir.filePath(QStringLiteral("My App.app/Contents/MacOS/TamoVideoConference"));
            QCOMPARE(RecordFile(recordPath()).records(),
                     (QList<QStringList>{QStringList{open, QStringLiteral("-a"), executable}}));
        }
    }

    void killProcessWithEmptyNameRunsAndLogsNothing_data() { addBothWays(); }

    void killProcessWithEmptyNameRunsAndLogsNothing()
    {
        QFETCH(QByteArray, osVersion);
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", osVersion);
        const qint64 mark = LogFile::instance().mark();
        VumoUpgradeInstaller::killProcess(QString());
        QCOMPARE(LogFile::instance().messagesUntilMarker(mark), QStringList());
        QVERIFY(!RecordFile(recordPath()).exists());
    }

    void killProcessTakesTheAdministratorWayOnlyWhenNewer_data()
    {
        QTest::addColumn<QByteArray>("osVersion");
        QTest::addColumn<bool>("asAdministrator");
        QTest::newRow("10.13") << QByteArray("10.13") << false;
        QTest::newRow("10.14") << QByteArray(kOlderWay) << false;
        QTest::newRow("10.15") << QByteArray(kNewerWay) << true;
        QTest::newRow("11.0") << QByteArray("11.0") << true;
    }

    void killProcessTakesTheAdministratorWayOnlyWhenNewer()
    {
        QFETCH(QByteArray, osVersion);
        QFETCH(bool, asAdministrator);
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", osVersion);
        // Read as options, this name would make killall kill every process of root.
        const QString name = QStringLiteral("-uroot");
        const QStringList killall{recorderPath(), QStringLiteral("-9"), QStringLiteral("--"), name};

        VumoUpgradeInstaller::killProcess(name);

        const RecordFile record(recordPath());
        if (asAdministrator) {
            // The runner starts in the background: its last record says the command has ended.
            QVERIFY(record.waitForRecords(3));
            const QList<QStringList> records = record.records();
            QCOMPARE(records.at(0).mid(0, 3), (QStringList{adminRunner(), QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
            QCOMPARE(records.at(1), killall);
            QCOMPARE(records.at(2).first(), QStringLiteral("done"));
        } else {
            QCOMPARE(record.records(), QList<QStringList>{killall});
        }
    }

    void killProcessShouldBeKilledKillsEachNameInOrder()
    {
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", kOlderWay);
        PlainInstaller installer;
        installer.setProcessesShouldKill({QStringLiteral("first"), QString(), QStringLiteral("second one")});
        installer.killProcessShouldBeKilled();
        const QString dashes = QStringLiteral("--");
        const QString signal = QStringLiteral("-9");
        QCOMPARE(RecordFile(recordPath()).records(),
                 (QList<QStringList>{{recorderPath(), signal, dashes, QStringLiteral("first")},
                                     {recorderPath(), signal, dashes, QStringLiteral("second one")}}));
    }

    void killErrorProcessesShouldKillRunsNothing_data() { addBothWays(); }

    void killErrorProcessesShouldKillRunsNothing()
    {
        QFETCH(QByteArray, osVersion);
        const ScopedEnv version("VUMO_UPGRADE_OS_VERSION", osVersion);
        PlainInstaller installer;
        installer.setErrorProcessesShouldKill(QString::number(QCoreApplication::applicationPid()));
        const qint64 mark = LogFile::instance().mark();
        installer.killErrorProcessesShouldKill();
        QCOMPARE(LogFile::instance().messagesUntilMarker(mark),
                 (QStringList{installerLine("void VumoUpgradeInstaller::killErrorProcessesShouldKill()", "entry"),
                              installerLine("static bool VumoUpgradeInstaller::isProcessRunningByWinPID(const QString&)",
                                            "entry")}));
        QVERIFY(!RecordFile(recordPath()).exists());
    }
};

QTEST_GUILESS_MAIN(TestInstallerProcess)
#include "tst_installer_process.moc"
