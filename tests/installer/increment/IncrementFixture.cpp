#include "IncrementFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <unistd.h>

namespace {

constexpr int kRunTimeoutMs = 60000;

void writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    QFile::setPermissions(path, permissions);
}

const QFile::Permissions kMode644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
    | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kMode755 = kMode644 | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
const QFile::Permissions kMode700 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ExeUser;

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from + QStringLiteral("/."), to}) == 0;
}

} // namespace

QJsonObject archiveFile(const QString &name, const QString &text, int mode)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("text"), text}, {QStringLiteral("mode"), mode}};
}

QJsonObject archiveLink(const QString &name, const QString &target)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("link"), target}};
}

QJsonObject listEntry(int operation, const QString &name, const QString &folder)
{
    return {{QStringLiteral("operation"), operation}, {QStringLiteral("name"), name}, {QStringLiteral("folder"), folder}};
}

IncrementFixture::IncrementFixture()
{
    buildOldTree();
    copyTree(staging(), installed());
    oldTree = snapshotTree(installed());
}

void IncrementFixture::buildOldTree()
{
    const QString app = staging();
    writeFile(app + "/Contents/MacOS/TamoVideoConference", "client 1000\n", kMode755);
    writeFile(app + "/Contents/Record/VumoRecord", "record\n", kMode700);
    writeFile(app + "/Contents/Report/VumoErrorReport", "report\n", kMode755);
    writeFile(app + "/Contents/Resources/version.txt", "1000\n", kMode644);
    writeFile(app + "/Contents/Resources/old.txt", "old\n", kMode644);
    writeFile(app + "/Contents/Resources/keep.txt", "keep\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    writeFile(app + "/Contents/Resources/plugins/p.txt", "plugin\n", kMode644);
    writeFile(app + "/Contents/Frameworks/libfoo.so.1", "foo 1\n", kMode755);
    QFile::link(QStringLiteral("libfoo.so.1"), app + "/Contents/Frameworks/libfoo.so");

    // The runner takes the updater's place, so the installer finds its backup around it.
    const QString runner = app + "/Contents/Upgrade/TamoVideoConferenceUpgrade";
    QDir().mkpath(QFileInfo(runner).absolutePath());
    if (::link(QFile::encodeName(QStringLiteral(VUMO_TEST_RUNNER)).constData(), QFile::encodeName(runner).constData()) != 0)
        QFile::copy(QStringLiteral(VUMO_TEST_RUNNER), runner);
}

void IncrementFixture::expectNewTree(const std::function<void(const QString &)> &change)
{
    const QString expected = folder.filePath(QStringLiteral("expected/TamoVideoConference.app"));
    QDir(expected).removeRecursively();
    copyTree(staging(), expected);
    change(expected);
    newTree = snapshotTree(expected);
    QDir(expected).removeRecursively();
}

void IncrementFixture::useStandardPackage()
{
    archive = {archiveFile("Contents/Resources/version.txt", "1001\n"),
               archiveFile("Contents/Resources/old.txt", "ignored\n"),
               archiveFile("Contents/MacOS/TamoVideoConference", "client 1001\n", 0755),
               archiveFile("Contents/Resources/lang/new.txt", "new\n", 0666),
               archiveFile("Contents/Frameworks/libfoo.so.1", "foo 2\n", 0775),
               archiveFile("Contents/Resources/unlisted.txt", "unlisted\n")};
    fileList = {listEntry(4, "version.txt", "\\Contents\\Resources\\"),
                listEntry(2, "old.txt", "Contents/Resources"),
                listEntry(4, "TamoVideoConference", "Contents\\MacOS"),
                listEntry(1, "new.txt", "Contents/Resources/lang/"),
                listEntry(4, "libfoo.so.1", "Contents/Frameworks")};
    expectNewTree([](const QString &app) {
        writeFile(app + "/Contents/Resources/version.txt", "1001\n", kMode644);
        QFile::remove(app + "/Contents/Resources/old.txt");
        writeFile(app + "/Contents/MacOS/TamoVideoConference", "client 1001\n", kMode755);
        writeFile(app + "/Contents/Resources/lang/new.txt", "new\n", kMode644);
        writeFile(app + "/Contents/Frameworks/libfoo.so.1", "foo 2\n", kMode755);
        QFile::setPermissions(app + "/Contents/Record/VumoRecord", kMode755);
    });
}

void IncrementFixture::useManyFilesPackage(int count)
{
    archive = {};
    fileList = {};
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        archive.append(archiveFile("Contents/Resources/many/" + name, QString(512, QLatin1Char('x')) + name));
        fileList.append(listEntry(1, name, "Contents/Resources/many"));
    }
    archive.append(archiveFile("Contents/Resources/version.txt", "1001\n"));
    fileList.append(listEntry(4, "version.txt", "Contents/Resources"));
    expectNewTree([count](const QString &app) {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            writeFile(app + "/Contents/Resources/many/" + name, QByteArray(512, 'x') + name.toUtf8(), kMode644);
        }
        writeFile(app + "/Contents/Resources/version.txt", "1001\n", kMode644);
        QFile::setPermissions(app + "/Contents/Record/VumoRecord", kMode755);
    });
}

bool IncrementFixture::writePackage()
{
    QDir().mkpath(QFileInfo(packagePath()).absolutePath());
    const QString spec = folder.filePath(QStringLiteral("archive.json"));
    QFile specFile(spec);
    specFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    specFile.write(QJsonDocument(archive).toJson());
    specFile.close();
    QFile list(folder.filePath(QStringLiteral("files.json")));
    list.open(QIODevice::WriteOnly | QIODevice::Truncate);
    list.write(QJsonDocument(fileList).toJson());
    list.close();
    QFile::remove(packagePath());
    return QProcess::execute(QStringLiteral("python3"), {QStringLiteral(VUMO_TEST_MAKE_PACKAGE), packagePath(), spec}) == 0;
}

bool IncrementFixture::usePackage(const QString &zipPath, const QByteArray &fileListOrAnswer)
{
    QDir().mkpath(QFileInfo(packagePath()).absolutePath());
    QFile::remove(packagePath());
    QFile list(folder.filePath(QStringLiteral("files.json")));
    return QFile::copy(zipPath, packagePath()) && list.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && list.write(fileListOrAnswer) == fileListOrAnswer.size();
}

QString IncrementFixture::packageMd5() const
{
    QFile package(packagePath());
    package.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(package.readAll(), QCryptographicHash::Md5).toHex()).toUpper();
}

QStringList IncrementFixture::runnerCommand(const QString &md5, const QString &abortMode,
                                            const QString &installedBundle) const
{
    QStringList command{staging() + "/Contents/Upgrade/TamoVideoConferenceUpgrade", packagePath(), md5,
                        installedBundle.isEmpty() ? installed() : installedBundle,
                        folder.filePath(QStringLiteral("files.json"))};
    if (!abortMode.isEmpty())
        command << abortMode;
    return command;
}

QStringList IncrementFixture::environment() const
{
    QStringList environment = QProcess::systemEnvironment();
    // Nothing is killed, opened or elevated for real: the programs are stand-ins.
    environment << QStringLiteral("VUMO_UPGRADE_KILLALL=/bin/true")
                << QStringLiteral("VUMO_UPGRADE_OPEN=%1").arg(QStringLiteral(VUMO_TEST_RECORDER))
                << QStringLiteral("VUMO_TEST_RECORD=%1").arg(openRecord())
                << QStringLiteral("VUMO_UPGRADE_OS_VERSION=10.14");
    return environment;
}

IncrementFixture::Result IncrementFixture::run(const QString &md5, const QStringList &wrapper, const QString &abortMode,
                                               const QStringList &extraEnvironment, const QString &installedBundle)
{
    QStringList command = wrapper + runnerCommand(md5, abortMode, installedBundle);
    QProcess process;
    process.setEnvironment(environment() + extraEnvironment);
    process.start(command.takeFirst(), command);
    process.waitForFinished(kRunTimeoutMs);
    Result result;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.log = QString::fromUtf8(process.readAllStandardError());
    for (const QString &line : result.output.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("begin"))
            result.began = true;
        if (words.first() == QLatin1String("finished") && words.size() == 3) {
            result.finished = true;
            result.code = words.at(1).toInt();
            result.subCode = words.at(2).toInt();
        }
    }
    // A sanitizer's report at exit ends the program with another code.
    result.finished = result.finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}
