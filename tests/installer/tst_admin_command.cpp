// The administrator way: whatever a program name or argument holds, the runner's shell runs exactly the
// intended program with exactly the intended arguments, and nothing else.
#include "InstallerTestSupport.h"

#include "installer/VumoAdminCommand.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace InstallerTest;

namespace {

// The canary: any of these that escaped its quotes would create it in the working folder.
const QString kCanary = QStringLiteral("pwned");

// Reads back one AppleScript string literal as the script runner would.
QString appleScriptLiteralText(const QString &literal)
{
    QString text;
    for (int i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        if (c != QLatin1Char('\\') || i + 1 == literal.size()) {
            text += c;
            continue;
        }
        const QChar next = literal.at(++i);
        text += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : next;
    }
    return text;
}

} // namespace

class TestAdminCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString previousWorkingDir;
    QString recordPath() const { return dir.filePath(QStringLiteral("record")); }
    QString runnerPath() const { return dir.filePath(QStringLiteral("runner")); }

    // The program is the recording stand-in under the hostile name, so the name reaches the shell too.
    QString hostileProgram(const QString &text) const
    {
        const QString folder = dir.filePath(QStringLiteral("programs"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + (text.isEmpty() ? QStringLiteral("empty") : text);
        if (!QFileInfo::exists(path))
            QFile::link(recorderPath(), path);
        return path;
    }

    static void addHostileRows()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts = {
            QStringLiteral("plain"),          QStringLiteral("two words"),     QStringLiteral("it's"),
            QStringLiteral("'"),              QStringLiteral("'\\''"),         QStringLiteral("say \"hi\""),
            QStringLiteral("$(touch pwned)"), QStringLiteral("`touch pwned`"), QStringLiteral("a;touch pwned"),
            QStringLiteral("a\ntouch pwned"), QStringLiteral("a\rb"),          QStringLiteral("x&&touch pwned|y"),
            QStringLiteral("back\\slash"),    QStringLiteral("tail\\"),        QStringLiteral("*"),
            QStringLiteral("~"),              QStringLiteral("$HOME"),         QStringLiteral("-rf"),
            QStringLiteral("\"; touch pwned; echo \""), QStringLiteral("%s%n"), QStringLiteral("caf\u00e9 \u6f22"),
        };
        for (const QString &text : texts)
            QTest::newRow(text.toUtf8().constData()) << text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        LogFile::instance();
        QVERIFY(QFile::link(recorderPath(), runnerPath()));
        qputenv("VUMO_TEST_RECORD", QFile::encodeName(recordPath()));
        qputenv("VUMO_UPGRADE_ADMIN", QFile::encodeName(runnerPath()));
        qputenv("VUMO_TEST_RUNNER", QFile::encodeName(runnerPath()));
        previousWorkingDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void cleanupTestCase() { QDir::setCurrent(previousWorkingDir); }

    void init() { QFile::remove(recordPath()); }

    void cleanup() { QVERIFY2(!QFile::exists(dir.filePath(kCanary)), "a quoted word ran as a command"); }

    // Linux: "<runner> /bin/sh -c '<command>' &" through system(); the stand-in runner runs the
    // same sh -c pkexec would.
    void shellForm_data() { addHostileRows(); }
    void shellForm()
    {
        QFETCH(QString, text);
        const QString program = hostileProgram(text);
        const QStringList args{text, QStringLiteral("x") + text + QStringLiteral("y"), QString()};

        QCOMPARE(VumoUpgradeInstaller::executeAsAdminByAppleScript(program, args), 0);

        const RecordFile record(recordPath());
        QVERIFY(record.waitForRecords(3));
        const QList<QStringList> records = record.records();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).size(), 4);
        QCOMPARE(records.at(0).mid(0, 3), (QStringList{runnerPath(), QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
        QCOMPARE(records.at(1), QStringList{program} + args);
        QCOMPARE(records.at(2), (QStringList{QStringLiteral("done"), QStringLiteral("0")}));
    }

    // macOS: the runner gets "-e" and one AppleScript line whose shell script and prompt are string
    // literals; read back as AppleScript would and run as its "do shell script" would.
    void appleScriptForm_data() { addHostileRows(); }
    void appleScriptForm()
    {
        QFETCH(QString, text);
        const QString program = hostileProgram(text);
        const QStringList args{text, QStringLiteral("x") + text + QStringLiteral("y"), QString()};
        const QString prompt = QStringLiteral("Allow \"") + text + QStringLiteral("\"?");
        const QString commandLine = VumoAdminCommand::appleScriptCommandLine(recorderPath(), program, args, prompt);

        QCOMPARE(std::system(commandLine.toUtf8().constData()), 0);
        const RecordFile record(recordPath());
        QVERIFY(record.waitForRecords(1));
        const QStringList runner = record.records().at(0);
        QCOMPARE(runner.size(), 3);
        QCOMPARE(runner.at(1), QStringLiteral("-e"));

        static const QRegularExpression scriptForm(QStringLiteral(
            "^do shell script \"((?:[^\"\\\\]|\\\\.)*)\" with prompt \"((?:[^\"\\\\]|\\\\.)*)\" "
            "with administrator privileges$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = scriptForm.match(runner.at(2));
        QVERIFY2(match.hasMatch(), qPrintable(runner.at(2)));
        QCOMPARE(appleScriptLiteralText(match.captured(2)), prompt);

        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), appleScriptLiteralText(match.captured(1))}), 0);
        QCOMPARE(record.records().size(), 2);
        QCOMPARE(record.records().at(1), QStringList{program} + args);
    }

    void badProgramsRunNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << dir.filePath(QStringLiteral("no-such-program"));
        QTest::newRow("not on the search path") << QStringLiteral("no-such-program-anywhere");
    }

    // The runner is started (status 0) and its shell finds nothing to run.
    void badProgramsRunNothing()
    {
        QFETCH(QString, program);
        QCOMPARE(VumoUpgradeInstaller::executeAsAdminByAppleScript(program, {QStringLiteral("$(touch pwned)")}), 0);
        const RecordFile record(recordPath());
        QVERIFY(record.waitForRecords(2));
        const QList<QStringList> records = record.records();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).mid(0, 3), (QStringList{runnerPath(), QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
        QCOMPARE(records.at(1).value(0), QStringLiteral("done"));
        QVERIFY(records.at(1).value(1) != QStringLiteral("0"));
    }

    // A NUL byte ends the C string inside a quoted word: the shell refuses the unterminated quote.
    void nulByteRunsNothing()
    {
        const QString program = hostileProgram(QStringLiteral("plain"));
        const QString cut = QStringLiteral("a") + QChar(0) + QStringLiteral("'; touch pwned; '");
        QVERIFY(VumoUpgradeInstaller::executeAsAdminByAppleScript(program, {cut}) != 0);
        QVERIFY(!RecordFile(recordPath()).exists());
    }
};

QTEST_GUILESS_MAIN(TestAdminCommand)
#include "tst_admin_command.moc"
