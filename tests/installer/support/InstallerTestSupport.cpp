#include "InstallerTestSupport.h"

#include "VumoLog.h"

#include <vumo_appdc.h>

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace InstallerTest {

namespace {

constexpr int kWaitMs = 30000;

} // namespace

QString recorderPath() { return QStringLiteral(VUMO_TEST_RECORDER); }

PackageSwapper::~PackageSwapper() { finish(); }

bool PackageSwapper::start(const QString &folder, const QString &name, const QString &replacement)
{
    if (geteuid() != 0)
        return false;
    process = new QProcess;
    process->start(QStringLiteral(VUMO_TEST_PACKAGE_SWAPPER), {folder, name, replacement});
    return process->waitForReadyRead(30000) && process->readLine().trimmed() == "ready";
}

bool PackageSwapper::finish()
{
    if (!process)
        return false;
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished();
    }
    const bool swapped = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    process = nullptr;
    return swapped;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool RecordFile::exists() const { return QFile::exists(filePath); }

QList<QStringList> RecordFile::records() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split('\0');
    // The text after the last NUL is either empty or a record still being written.
    const int complete = fields.size() - 1;
    QList<QStringList> result;
    int at = 0;
    while (at < complete) {
        const int count = fields.at(at).toInt();
        if (at + 1 + count > complete)
            break;
        QStringList record;
        for (int i = 1; i <= count; ++i)
            record << QString::fromUtf8(fields.at(at + i));
        result << record;
        at += 1 + count;
    }
    return result;
}

bool RecordFile::waitForRecords(int count) const
{
    return QTest::qWaitFor([&] { return records().size() >= count; }, kWaitMs);
}

LogFile &LogFile::instance()
{
    static LogFile log;
    return log;
}

LogFile::LogFile()
{
    static QTemporaryDir folder;
    filePath = folder.filePath(QStringLiteral("vumo_appdc.log"));
    // Called directly, as the updater calls one export directly: the library is then loaded with
    // the program, where the log bridge's lookup by name finds it.
    vumo_appdc_logger_set_folder(QFile::encodeName(folder.path()).constData(), 0);
}

qint64 LogFile::mark() const { return QFileInfo(filePath).size(); }

QString LogFile::textSince(qint64 mark) const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(mark))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList LogFile::messagesUntilMarker(qint64 mark) const
{
    static QAtomicInt counter;
    const QString marker = QStringLiteral("[test marker %1]").arg(counter.fetchAndAddRelaxed(1));
    logger_notice(marker.toUtf8().constData());
    QString text;
    const bool logged = QTest::qWaitFor(
        [&] {
            text = textSince(mark);
            return text.contains(marker);
        },
        kWaitMs);
    if (!logged)
        qWarning("the log marker never reached %s", qPrintable(filePath));
    static const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\w+ (.*)$"));
    QStringList messages;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = stamped.match(line);
        if (match.hasMatch() && match.captured(1) == marker)
            break;
        if (match.hasMatch())
            messages << match.captured(1);
        else if (!messages.isEmpty())
            messages.last() += QLatin1Char('\n') + line;
    }
    return messages;
}

QString installerLine(const char *signature, const QString &text)
{
    return QStringLiteral("[Upgrade Installer][%1] %2").arg(QString::fromLatin1(signature), text);
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name(name), previous(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (wasSet)
        qputenv(name.constData(), previous);
    else
        qunsetenv(name.constData());
}

StderrCapture::StderrCapture()
{
    static QTemporaryDir folder;
    static QAtomicInt counter;
    filePath = folder.filePath(QStringLiteral("stderr-%1").arg(counter.fetchAndAddRelaxed(1)));
    std::fflush(stderr);
    savedFd = dup(STDERR_FILENO);
    const int fd = open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(savedFd, STDERR_FILENO);
    close(savedFd);
}

QByteArray StderrCapture::text() const
{
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace InstallerTest
