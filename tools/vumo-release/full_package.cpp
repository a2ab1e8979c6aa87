#include "full_package.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace VumoRelease {

namespace {

// Runs program to its end; false with error set (including its error output) otherwise.
bool run(const QString &program, const QStringList &args, QString *error, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return true;
}

} // namespace

QString writeTarball(const FullPackageRequest &request, QString *error)
{
    const QString name = QStringLiteral("%1_%2.tar.gz").arg(request.appName).arg(request.version);
    // Members are named <appName>.app/..., owned by root, in name order, whatever the folder is called.
    const QStringList args{QStringLiteral("--create"), QStringLiteral("--gzip"),
                           QStringLiteral("--file=%1").arg(QDir(request.outFolder).filePath(name)),
                           QStringLiteral("--sort=name"), QStringLiteral("--owner=0"), QStringLiteral("--group=0"),
                           QStringLiteral("--numeric-owner"),
                           QStringLiteral("--transform=s,^\\.,%1.app,").arg(request.appName),
                           QStringLiteral("--directory=%1").arg(request.bundle), QStringLiteral(".")};
    return run(QStringLiteral("tar"), args, error) ? name : QString();
}

QString writeDebianPackage(const FullPackageRequest &request, QString *error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        return {};
    QByteArray architecture;
    if (!run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}, error, &architecture))
        return {};
    QTemporaryDir stage;
    const QString bundle = stage.filePath(QStringLiteral("root/usr/lib/%1/%1.app").arg(request.appName));
    if (!stage.isValid() || !QDir().mkpath(QFileInfo(bundle).path())
        || !run(QStringLiteral("cp"), {QStringLiteral("-a"), request.bundle, bundle}, error))
        return {};
    QDir().mkpath(stage.filePath(QStringLiteral("root/DEBIAN")));
    QFile control(stage.filePath(QStringLiteral("root/DEBIAN/control")));
    if (!control.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(control.fileName());
        return {};
    }
    const QString package = request.appName.toLower();
    control.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: %4 publisher\n"
                                 "Description: %4 %2\n")
                      .arg(package)
                      .arg(request.version)
                      .arg(QString::fromLatin1(architecture), request.appName)
                      .toUtf8());
    control.close();
    const QString name =
        QStringLiteral("%1_%2_%3.deb").arg(package).arg(request.version).arg(QString::fromLatin1(architecture));
    const QStringList args{QStringLiteral("--root-owner-group"), QStringLiteral("--build"),
                           stage.filePath(QStringLiteral("root")), QDir(request.outFolder).filePath(name)};
    return run(QStringLiteral("dpkg-deb"), args, error) ? name : QString();
}

} // namespace VumoRelease
