// vumo-open: applications start detached and outlive it; files go to xdg-open.
#include "InstallerTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace InstallerTest;

namespace {

constexpr int kWaitMs = 60000;

struct Run
{
    int exitCode = -1;
    QByteArray standardError;
};

Run runVumoOpen(const QStringList &args, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VUMO_TEST_VUMO_OPEN), args);
    if (!process.waitForFinished(kWaitMs))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

// Session id (field 6 of /proc/<pid>/stat, counted after the command name in parentheses).
qint64 sessionOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 3 ? fields.at(3).toLongLong() : -1;
}

void writeExecutable(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace

class TestVumoOpen : public QObject
{
    Q_OBJECT

private slots:
    void startsApplicationsDetached_data()
    {
        QTest::addColumn<QString>("bundleRelative");
        QTest::addColumn<QString>("executableRelative");
        QTest::newRow("bundle") << "Tamo App.app" << "Tamo App.app/Contents/MacOS/Tamo App";
        QTest::newRow("bundle with trailing slash") << "Tamo App.app/" << "Tamo App.app/Contents/MacOS/Tamo App";
        QTest::newRow("executable") << "bin/tamo app" << "bin/tamo app";
        // The three forms the updater's relaunches pass for one installed bundle.
        QTest::newRow("bundle/Contents/MacOS/name") << "Tamo App.app/Contents/MacOS/Tamo App"
                                                    << "Tamo App.app/Contents/MacOS/Tamo App";
        QTest::newRow("bundle/name") << "Tamo App.app/Tamo App" << "Tamo App.app/Contents/MacOS/Tamo App";
    }

    // The application still runs after vumo-open returned, in a session of its own.
    void startsApplicationsDetached()
    {
        QFETCH(QString, bundleRelative);
        QFETCH(QString, executableRelative);
        const QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        const QString release = dir.filePath(QStringLiteral("release"));
        const QString finished = dir.filePath(QStringLiteral("finished"));
        writeExecutable(dir.filePath(executableRelative),
                        QStringLiteral("#!/bin/sh\n"
                                       "echo $$ > '%1.tmp' && mv '%1.tmp' '%1'\n"
                                       "while [ ! -e '%2' ]; do sleep 0.05; done\n"
                                       "touch '%3'\n")
                            .arg(started, release, finished)
                            .toUtf8());

        const Run run = runVumoOpen({QStringLiteral("-a"), dir.filePath(bundleRelative)});
        QCOMPARE(run.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), kWaitMs);
        QFile pidFile(started);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(!QFileInfo::exists(finished));
        QVERIFY(sessionOf(pid) != sessionOf(getpid()));

        QFile(release).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(finished), kWaitMs);
    }

    void refusesWhatCannotRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("-a without path") << QStringList{"-a"};
        QTest::newRow("too many") << QStringList{"-a", "x", "y"};
        QTest::newRow("unknown option") << QStringList{"-b", "x"};
        QTest::newRow("missing application") << QStringList{"-a", "@/missing.app"};
        QTest::newRow("bundle without executable") << QStringList{"-a", "@/Empty.app"};
        QTest::newRow("bundle/name without executable") << QStringList{"-a", "@/Empty.app/Empty"};
        QTest::newRow("name beside a folder that is no bundle") << QStringList{"-a", "@/bin/Empty"};
        QTest::newRow("not executable") << QStringList{"-a", "@/plain.txt"};
        QTest::newRow("missing file") << QStringList{"@/missing.dmg"};
    }

    // Each ends with status 1 and a message, and hands nothing to xdg-open.
    void refusesWhatCannotRun()
    {
        QFETCH(QStringList, args);
        const QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("Empty.app/Contents/MacOS")));
        writeExecutable(dir.filePath(QStringLiteral("bin/Contents/MacOS/Empty")), "#!/bin/sh\n");
        QFile(dir.filePath(QStringLiteral("plain.txt"))).open(QIODevice::WriteOnly);
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        const QString record = dir.filePath(QStringLiteral("record"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VUMO_TEST_RECORD"), record);
        environment.insert(QStringLiteral("PATH"), xdgOpenStandInFolder(dir) + ':' + environment.value("PATH"));

        const Run run = runVumoOpen(args, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.standardError.isEmpty());
        QVERIFY(!QFileInfo::exists(record));
    }

    void handsFilesToXdgOpen_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::newRow("opened") << QByteArray("0");
        QTest::newRow("opener failed") << QByteArray("4");
    }

    void handsFilesToXdgOpen()
    {
        QFETCH(QByteArray, exitCode);
        const QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("Tamo Video 1001.dmg"));
        QFile(package).open(QIODevice::WriteOnly);
        const QString record = dir.filePath(QStringLiteral("record"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VUMO_TEST_RECORD"), record);
        environment.insert(QStringLiteral("VUMO_TEST_EXIT_CODE"), QString::fromLatin1(exitCode));
        environment.insert(QStringLiteral("PATH"), xdgOpenStandInFolder(dir) + ':' + environment.value("PATH"));

        QCOMPARE(runVumoOpen({package}, environment).exitCode, exitCode.toInt());
        QCOMPARE(RecordFile(record).records(), (QList<QStringList>{{QStringLiteral("xdg-open"), package}}));
    }

private:
    static QString xdgOpenStandInFolder(const QTemporaryDir &dir)
    {
        const QString folder = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(folder);
        QFile::link(recorderPath(), folder + QStringLiteral("/xdg-open"));
        return folder;
    }
};

QTEST_GUILESS_MAIN(TestVumoOpen)
#include "tst_vumo_open.moc"
