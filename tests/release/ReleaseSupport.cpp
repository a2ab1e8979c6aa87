/*
 * Runs the release tool as a child process and prepares or reads the files around it for the
 * tests. The calls that start the tool go through runTool, which collects exit code, output and
 * errors; release and makeKeys only build its arguments. The file helpers report little about
 * failures, so callers notice them through empty results or later checks.
 */
#include "ReleaseSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <sys/stat.h>

namespace ReleaseTest {

namespace {
constexpr int kToolTimeoutMs = 120000;
}

ToolRun runTool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VUMO_TEST_RELEASE_TOOL), args);
    process.waitForFinished(kToolTimeoutMs);
    ToolRun run;
    // A crashed process has no exit code of its own, so it gets -1, which differs from the 0, 1
    // and 2 that the tests expect.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool makeKeys(const QString &folder)
{
    return runTool({QStringLiteral("keygen"), folder}).exitCode == 0;
}

ToolRun release(const QString &oldBundle, const QString &newBundle, const QString &out, const QString &key)
{
    QStringList args{QStringLiteral("--old"), oldBundle, QStringLiteral("--new"), newBundle,
                     QStringLiteral("--from"), QStringLiteral("1000"), QStringLiteral("--to"), QStringLiteral("1001"),
                     QStringLiteral("--base-url"), QStringLiteral("http://127.0.0.1:8765/pkg"),
                     QStringLiteral("--out"), out};
    if (!key.isEmpty())
        args << QStringLiteral("--key") << key;
    return runTool(args);
}

// A file that is missing or is not JSON gives an empty object, so the caller sees absent fields
// and no error.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray toJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

bool copyTree(const QString &from, const QString &to, const std::function<void(const QString &)> &change)
{
    QDir().mkpath(to);
    // The trailing "/." copies the contents, hidden files included. Without it cp would put the
    // folder itself inside to, which already exists by now.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from + QStringLiteral("/."), to}) != 0)
        return false;
    if (change)
        change(to);
    return true;
}

void writeFile(const QString &path, const QByteArray &content, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Removing first makes the write create a new file. If path is a link, the link is replaced
    // and its target keeps its content.
    QFile::remove(path);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    // The mode of a newly created file is cut by the umask, while chmod sets exactly the bits
    // asked for.
    chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace ReleaseTest
