// The installation result, and the cancel and finish buttons.
#include "controller/VumoUpgradeController_p.h"

#include "controller/VumoUpdateType.h"

#include "VumoLog.h"
#include "installer/VumoUpgradeFullInstaller.h"
#include "installer/VumoUpgradeIncrementInstaller.h"
#include "installer/VumoUpgradeInstaller.h"
#include "installer/VumoUpgradePrograms.h"
#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"
#include "VumoAppName.h"

#include <QAction>
#include <QCoreApplication>

#include <utility>

namespace {

struct InstallMessage {
    QString text;
    bool openWebsite;
};

InstallMessage messageForInstallResult(int code, int subCode)
{
    switch (code) {
    case VumoUpgradeInstaller::RollbackFailed:
        return {VumoWordings::m_upgrade_error_rollback_failed_p, true};
    case VumoUpgradeInstaller::BackupAppFailed:
        return {VumoWordings::m_upgrade_error_backup_app_p, true};
    case VumoUpgradeInstaller::MakeTempDirFailed:
        return {VumoWordings::m_upgrade_error_make_temp_dir_p, false};
    case VumoUpgradeInstaller::HashCompareFailed:
        return {VumoWordings::m_upgrade_error_hash_compare_p, true};
    case VumoUpgradeInstaller::PackageNotExist:
        return {VumoWordings::m_upgrade_error_pkg_not_exist_p, true};
    case VumoUpgradeInstaller::DiskSizeNotEnough:
        return {VumoWordings::m_upgrade_error_disk_size_p, true};
    case VumoUpgradeInstaller::DecompressFailed:
        if (subCode == VumoUpgradeInstaller::DecompressDiskFull)
            return {QStringLiteral("%1 %2").arg(VumoWordings::m_upgrade_error_disk_size_p,
                                                VumoWordings::m_upgrade_error_de_compress_p),
                    true};
        return {VumoWordings::m_upgrade_error_de_compress_p, true};
    case VumoUpgradeInstaller::DetachProcessFailed:
        return {VumoWordings::m_upgrade_error_dettach_process_p.arg(subCode), true};
    case VumoUpgradeInstaller::ChmodAppFailed:
        return {VumoWordings::m_upgrade_error_chmod_app_p.arg(subCode), true};
    case VumoUpgradeInstaller::ChmodUpgradeAppFailed:
        return {VumoWordings::m_upgrade_error_chmod_upgrade_app_p, true};
    case VumoUpgradeInstaller::RunAppProcessFailed:
        return {VumoWordings::m_upgrade_error_run_app_process_p, false};
    default:
        return {VumoWordings::m_upgrade_error_upgrade_p.arg(code), true};
    }
}

} // namespace

void VumoUpgradeControllerPrivate::installPackage()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (window)
        window->setProcessStep(VumoUpgradeWindow::InstallStep);

    const int updateType = versionReader.updateType();
    if (updateType == VumoUpdateType::Incremental && refuseUnwritableBundle()) {
        // Without the client's answer the type was learnt after the client had been closed.
        if (!versionReader.isForceUpdate())
            relaunchClient();
        return;
    }
    if (updateType == VumoUpdateType::Full) {
        installer = new VumoUpgradeFullInstaller(this);
    } else if (updateType == VumoUpdateType::Incremental) {
        installer = new VumoUpgradeIncrementInstaller(this);
    }
    // Any other type keeps an earlier installer; without one the window stays on the install step.
    if (!installer)
        return;

    request.processesShouldKill.append(kVumoAppName);
    installer->setRequest({request.caller, request.installedAppDirPath, versionReader.packageHash().toUpper(),
                           getPackageName(), answerProofOf(versionReader), request.processesShouldKill});
    connect(installer, &VumoUpgradeInstaller::installBegin, this, &VumoUpgradeControllerPrivate::onInstallBegin,
            Qt::UniqueConnection);
    connect(installer, &VumoUpgradeInstaller::installFinished, this,
            &VumoUpgradeControllerPrivate::onInstallFinished, Qt::UniqueConnection);
    resultPending = true;
    installer->install(localPackagePath(), versionReader.fileList());
}

void VumoUpgradeControllerPrivate::onInstallBegin()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    installRunning = true;
    if (versionReader.updateType() == VumoUpdateType::Full && window)
        window->enableWindowClose(false);
}

void VumoUpgradeControllerPrivate::onInstallFinished(int code, int subCode)
{
    installRunning = false;
    resultPending = false;
    const bool closeNow = std::exchange(closeAfterResult, false);
    const bool cancelRelaunchDue = std::exchange(relaunchDueAfterCancel, false);
    if (window)
        window->enableWindowClose(true);
    VUMO_LOG(VumoLogModule::Upgrade, "code:%d, sub code:%d", code, subCode);

    if (code == VumoUpgradeInstaller::InstallSucceeded) {
        closeWindowOrQuit();
        return;
    }

    const bool retryable = code == VumoUpgradeInstaller::InstallAborted || code == VumoUpgradeInstaller::RollbackSucceeded;
    const bool relaunch = installer
        && (versionReader.isForceUpdate() ? retryable
                                          : (retryable || versionReader.updateType() == VumoUpdateType::Incremental));
    if (relaunch && installer->runAppProcess()) {
        closeWindowOrQuit();
        return;
    }
    if (cancelRelaunchDue && !relaunch)
        relaunchClient();
    if (closeNow) {
        closeWindowOrQuit();
        return;
    }

    if (window)
        window->hideLoadingTip();
    enableControl(true);
    const InstallMessage message = messageForInstallResult(code, subCode);
    showFatal(message.text, message.openWebsite);
}

bool VumoUpgradeControllerPrivate::holdCloseUntilResult(bool exitEvenIfNotCancellable)
{
    if (!installRunning || !installer)
        return false;
    if (closeAfterResult)
        return true;
    if (!installer->canCancel()) {
        VUMO_LOG(VumoLogModule::Upgrade, "close requested while the installation cannot be cancelled");
        if (window)
            window->showTextHUD(VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p);
        closeAfterResult = exitEvenIfNotCancellable;
        return true;
    }
    VUMO_LOG(VumoLogModule::Upgrade, "close requested during the installation, cancelling it first");
    closeAfterResult = true;
    if (window)
        window->showLoadingTip(VumoWordings::m_cancelling);
    enableControl(false);
    installer->abort();
    return true;
}

void VumoUpgradeControllerPrivate::closeWindowOrQuit()
{
    if (window)
        window->close();
    else
        QCoreApplication::quit();
}

void VumoUpgradeControllerPrivate::enableControl(bool on)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%d", on ? 1 : 0);
    for (QAction *action : {cancelAction, finishAction}) {
        action->setEnabled(on);
        action->setVisible(on);
    }
    if (window)
        window->enableCloseButton(on);
}

void VumoUpgradeControllerPrivate::onCancelTriggered(bool)
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (!window)
        return;

    QString title = VumoWordings::m_upgrade_title_ensure_cancel;
    QString tip = VumoWordings::m_upgrade_tip_ensure_cancel;
    if (window->processStep() == VumoUpgradeWindow::InstallStep) {
        title = VumoWordings::m_upgrade_title_ensure_cancel_install;
        tip = VumoWordings::m_upgrade_tip_ensure_cancel_install;
    } else if (window->processStep() == VumoUpgradeWindow::DownloadStep) {
        title = VumoWordings::m_upgrade_title_ensure_cancel_download;
        tip = VumoWordings::m_upgrade_tip_ensure_cancel_download;
    }

    if (versionReader.isForceUpdate())
        window->showConfirmDialog(title, tip.arg(kVumoAppName), [this] { onCancelConfirmed(); }, [] {});
    else
        window->showConfirmDialog(QString(), title, [this] { onCancelConfirmed(); }, [] {});
}

void VumoUpgradeControllerPrivate::onCancelConfirmed()
{
    const bool forced = versionReader.isForceUpdate();
    if (installer && installer->canCancel()) {
        if (window)
            window->showLoadingTip(VumoWordings::m_cancelling);
        enableControl(false);
        installer->abort();
        // A result still due relaunches the client; starting it now as well would start it twice,
        // once while the bundle is still being rolled back.
        if (resultPending)
            relaunchDueAfterCancel = !forced;
        else if (!forced)
            relaunchClient();
        return;
    }
    if (installer) {
        if (window)
            window->showTextHUD(VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p);
    } else if (window) {
        window->close();
    }
    if (!forced)
        relaunchClient();
}

void VumoUpgradeControllerPrivate::relaunchClient()
{
    const QString path = QStringLiteral("%1/%2").arg(request.installedAppDirPath, kVumoAppName);
    const int result =
        VumoUpgradeInstaller::executeForExitCode(VumoUpgradePrograms::open(), {QStringLiteral("-a"), path});
    VUMO_LOG(VumoLogModule::Upgrade, "path:%s, result:%d", VUMO_UTF8(path), result);
    VUMO_LOG(VumoLogModule::Upgrade, "runApp successs:%s (only exit code 0 is success)", vumoBoolText(result == 0));
}

void VumoUpgradeControllerPrivate::onFinishTriggered(bool)
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (window)
        window->close();
}
