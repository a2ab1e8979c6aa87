#include "installer/VumoUpgradeFullInstaller.h"
#include "installer/VumoUpgradeFullInstaller_p.h"

#include "VumoLog.h"
#include "installer/VumoPackageTrust.h"
#include "installer/VumoPoolTask.h"
#include "installer/VumoUpgradePrograms.h"
#include "installer/VumoVerifiedPackage.h"

#include <vumo_upgrade/VumoOwnThread.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// Kinds a Debian desktop shows to the user when handed over: the package manager's front end for a
// Debian package, the archive manager for archives. Anything else (an AppImage has no registered
// opener there) would end in silence while the run reported success.
bool desktopCanOpen(const QString &fileName)
{
    static const char *const suffixes[] = {".deb", ".tar.gz", ".tgz", ".tar.xz", ".tar.bz2", ".zip"};
    for (const char *suffix : suffixes) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

using PackageCheck = VumoUpgradeFullInstallerPrivate::PackageCheck;

// Differs also when the proof fails or the file cannot be pinned for the desktop.
std::pair<PackageCheck, QString> checkPackage(const QString &path, const QString &announcedMd5, const QString &bundle,
                                              const VumoAnswerProof &proof)
{
    VumoVerifiedPackage package(path);
    if (!package.isOpen()) {
        VUMO_LOG(VumoLogModule::Upgrade, "file is not exist!");
        return {PackageCheck::Missing, QString()};
    }
    const QFileInfo info(path);
    VUMO_LOG(VumoLogModule::Upgrade, "package info, name:%s, path:%s, size:%lld", VUMO_UTF8(info.fileName()),
             VUMO_UTF8(info.absolutePath()), static_cast<long long>(package.size()));
    const QString md5 = package.md5();
    const bool equal = md5 == announcedMd5;
    VUMO_LOG(VumoLogModule::Upgrade,
             "VumoUpgradeFullInstaller::install check sum, package calc md5: %s, is md5 equal:%s", VUMO_UTF8(md5),
             vumoBoolText(equal));
    if (!equal || !VumoPackageTrust::verify(bundle, proof, package, VumoLogModule::Upgrade))
        return {PackageCheck::Differs, QString()};
    // The desktop opens the file after this run may have ended.
    package.keepPin();
    const QString pinned = package.pin();
    return {pinned.isEmpty() ? PackageCheck::Differs : PackageCheck::Matches, pinned};
}

std::pair<bool, int> openPackage(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {true, 0};
    VUMO_LOG(VumoLogModule::Upgrade, "use command to open dmg file");
    const int result = VumoUpgradeInstaller::executeForExitCode(VumoUpgradePrograms::open(), {path});
    return {result == 0, result};
}

} // namespace

VumoUpgradeFullInstaller::VumoUpgradeFullInstaller(QObject *parent)
    : VumoUpgradeInstaller(parent), d(new VumoUpgradeFullInstallerPrivate(this))
{
    d->checksumWatcher = new QFutureWatcher<std::pair<PackageCheck, QString>>(this);
    d->installWatcher = new QFutureWatcher<std::pair<bool, int>>(this);
    d->rollbackWatcher = new QFutureWatcher<bool>(this);
    connect(d->checksumWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeFullInstaller::onCheckSumFinished);
    connect(d->installWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeFullInstaller::onInstallExecFinished);
    connect(d->rollbackWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeFullInstaller::onRollbackFinished);
}

// The rollback task works on this object, so it must have ended before the object goes.
VumoUpgradeFullInstaller::~VumoUpgradeFullInstaller()
{
    d->checksumWatcher->cancel();
    d->installWatcher->cancel();
    d->rollbackWatcher->cancel();
    d->rollbackWatcher->waitForFinished();
}

void VumoUpgradeFullInstaller::install(const QString &packagePath, QVector<Vumo::Upgrade::VumoOnlineVersionInfo>)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    setPackagePath(packagePath);
    d->state = VumoUpgradeFullInstallerPrivate::Checking;
    const QString md5 = packageMd5();
    VUMO_LOG(VumoLogModule::Upgrade, "path:%s, online md5:%s", VUMO_UTF8(packagePath), VUMO_UTF8(md5));
    d->checksumWatcher->setFuture(runOnGlobalPool(
        [packagePath, md5, bundle = installedApplicationDirPath(), proof = answerProof()] {
            return checkPackage(packagePath, md5, bundle, proof);
        }));
}

// An abort that meets a failed checksum reports the abort: the user asked to stop, and the controller
// then starts the old client again.
void VumoUpgradeFullInstaller::onCheckSumFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const PackageCheck result = d->checksumWatcher->result().first;
    VUMO_LOG(VumoLogModule::Upgrade, "%d", int(result));
    if (isAbortActived()) {
        emit installFinished(InstallAborted, NoSubCode);
        return;
    }
    if (result == PackageCheck::Missing) {
        emit installFinished(PackageNotExist, NoSubCode);
        return;
    }
    if (result != PackageCheck::Matches) {
        emit installFinished(HashCompareFailed, NoSubCode);
        return;
    }
    const QString path = d->checksumWatcher->result().second;
    if (!desktopCanOpen(QFileInfo(path).fileName())) {
        VUMO_LOG(VumoLogModule::Upgrade, "the desktop has no opener for this package kind: %s", VUMO_UTF8(path));
        emit installFinished(DetachProcessFailed, UnopenablePackage);
        return;
    }

    // Closing the processes is part of the install: no cancel from here on, as before the open.
    d->state = VumoUpgradeFullInstallerPrivate::Closing;
    killProcessShouldBeKilledThen([this, path] {
        killErrorProcessesShouldKill();
        emit installBegin();
        d->state = VumoUpgradeFullInstallerPrivate::Installing;
        d->installWatcher->setFuture(runOnGlobalPool([path] { return openPackage(path); }));
    });
}

void VumoUpgradeFullInstaller::onInstallExecFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->state = VumoUpgradeFullInstallerPrivate::Finished;
    const std::pair<bool, int> result = d->installWatcher->result();
    VUMO_LOG(VumoLogModule::Upgrade, "success:%s, return code:%d (only exit code 0 of the fallback is success)",
             vumoBoolText(result.first), result.second);
    if (result.first)
        emit installFinished(InstallSucceeded, SubCodeSucceeded);
    else
        emit installFinished(DetachProcessFailed, result.second);
}

void VumoUpgradeFullInstaller::abort()
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (d->state < VumoUpgradeFullInstallerPrivate::Closing)
        activeAbort(true);
}

bool VumoUpgradeFullInstaller::canCancel() const
{
    VUMO_ASSERT_OWN_THREAD(this);
    return d->state != VumoUpgradeFullInstallerPrivate::Closing && d->state != VumoUpgradeFullInstallerPrivate::Installing;
}

void VumoUpgradeFullInstaller::rollback()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const char *signature = __PRETTY_FUNCTION__;
    killProcessShouldBeKilledThen([this, signature] {
        const QString source = QStringLiteral("%1/../..").arg(QCoreApplication::applicationDirPath());
        const QString target = installedApplicationDirPath();
        VUMO_LOG_AS(VumoLogModule::Upgrade, signature, "ready rollback, from %s to %s", VUMO_UTF8(source),
                    VUMO_UTF8(target));
        d->rollbackWatcher->setFuture(runOnGlobalPool([this, source, target] {
            return restoreWholeBundle(VumoLogModule::Upgrade, source, target);
        }));
    });
}

void VumoUpgradeFullInstaller::onRollbackFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const bool ok = d->rollbackWatcher->result();
    VUMO_LOG(VumoLogModule::Upgrade, "%d", ok ? 1 : 0);
    if (ok)
        emit installFinished(RollbackSucceeded, SubCodeSucceeded);
    else
        emit installFinished(RollbackFailed, NoSubCode);
}
