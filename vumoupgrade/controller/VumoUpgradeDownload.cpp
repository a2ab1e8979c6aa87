// The package download: each attempt has a new downloader. The first starts from an empty package
// folder; a restart continues the partial file the last attempt left, when the server allows it.
#include "controller/VumoUpgradeController_p.h"

#include "VumoLog.h"
#include "controller/VumoUpgradeTuning.h"
#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoHttpDownloader.h>
#include <vumo_upgrade/VumoUrlForLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using Vumo::Upgrade::VumoHttpDownloader;
using Vumo::Upgrade::urlForLog;

namespace {

// Restarts after errors of any kind, counted over the whole run.
const int kMaxDownloadRestarts = 5;
// Shown in place of a downloader code when the file could not be written.
const int kWriteFileErrorCode = 1001;

} // namespace

// The downloader's own naming rule, so the installer looks for the file where it really landed
// (a query string or an encoded name must not make the two differ).
QString VumoUpgradeControllerPrivate::getPackageName() const
{
    return VumoHttpDownloader::fileNameForUrl(QUrl(versionReader.downloadUrl(), QUrl::TolerantMode));
}

QString VumoUpgradeControllerPrivate::localPackagePath() const
{
    return QDir::toNativeSeparators(packageDirPath + QDir::separator() + getPackageName());
}

bool VumoUpgradeControllerPrivate::isLocalPackageExist() const
{
    const QString path = localPackagePath();
    VUMO_LOG(VumoLogModule::Upgrade, "path:%s", VUMO_UTF8(path));
    return QFileInfo::exists(path);
}

void VumoUpgradeControllerPrivate::detachDownloader()
{
    if (downloader)
        downloader->disconnect(this);
}

void VumoUpgradeControllerPrivate::haltDownloader()
{
    if (downloader) {
        detachDownloader();
        downloader->pause();
    }
}

void VumoUpgradeControllerPrivate::startDownload()
{
    // Kept only within this run: the first attempt never finds a point to continue from.
    const VumoHttpDownloader::ResumePoint resume = downloader ? downloader->resumePoint() : VumoHttpDownloader::ResumePoint();
    if (!resume.isEmpty())
        VUMO_LOG(VumoLogModule::Upgrade, "continue the partial package, validator:%s", resume.validator.constData());
    else if (!preparePackageFolder()) {
        haltDownloader();
        return;
    }
    if (isLocalPackageExist()) {
        const QString path = localPackagePath();
        const bool removed = QFile::remove(path);
        VUMO_LOG(VumoLogModule::Upgrade, "remove old locak package, result:%s, path:%s", vumoBoolText(removed),
                 VUMO_UTF8(path));
    }
    if (window)
        window->setProcessStep(VumoUpgradeWindow::DownloadStep);
    VUMO_LOG(VumoLogModule::Upgrade, "start download package: %s", VUMO_UTF8(urlForLog(versionReader.downloadUrl())));

    if (downloader) {
        detachDownloader();
        downloader->deleteLater();
        downloader = nullptr;
    }
    downloader = new VumoHttpDownloader(this);
    downloader->setTimeout(VumoUpgradeTuning::downloadTimeoutMs());
    connect(downloader, &VumoHttpDownloader::downloadComplete, this, &VumoUpgradeControllerPrivate::onDownloadFinished);
    connect(downloader, &VumoHttpDownloader::downloadError, this, &VumoUpgradeControllerPrivate::onDownloadError);
    connect(downloader, &VumoHttpDownloader::diskIsFull, this, &VumoUpgradeControllerPrivate::onDownloadDiskIsFull);
    connect(downloader, &VumoHttpDownloader::writeFileError, this,
            &VumoUpgradeControllerPrivate::onDownloadWriteFileError);
    connect(downloader, &VumoHttpDownloader::downloadTimeout, this, &VumoUpgradeControllerPrivate::onDownloadTimeout);
    if (window) {
        connect(downloader, &VumoHttpDownloader::progress, window, &VumoUpgradeWindow::onDownloadProgressChanged);
        connect(downloader, &VumoHttpDownloader::progress_bytes, window,
                &VumoUpgradeWindow::onDownloadProgressBytesChanged);
    }
    downloader->setFileMode(QDir::toNativeSeparators(packageDirPath));
    downloader->resumeFrom(resume);
    downloader->download(QUrl(versionReader.downloadUrl(), QUrl::TolerantMode));
}

void VumoUpgradeControllerPrivate::restartDownloadOr(const QString &finalMessage)
{
    const int restarts = downloadRetryCount++;
    if (restarts < kMaxDownloadRestarts)
        startDownload();
    else
        showFatal(finalMessage, true);
}

void VumoUpgradeControllerPrivate::onDownloadError(int code)
{
    VUMO_LOG(VumoLogModule::Upgrade, "code: %d", code);
    haltDownloader();
    restartDownloadOr(VumoWordings::m_upgrade_error_download_pkg_error_p.arg(code));
}

void VumoUpgradeControllerPrivate::onDownloadWriteFileError()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    haltDownloader();
    restartDownloadOr(VumoWordings::m_upgrade_error_download_pkg_error_p.arg(kWriteFileErrorCode));
}

void VumoUpgradeControllerPrivate::onDownloadTimeout()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    haltDownloader();
    restartDownloadOr(VumoWordings::m_upgrade_error_download_pkg_timeout_p);
}

void VumoUpgradeControllerPrivate::onDownloadDiskIsFull()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    haltDownloader();
    showFatal(VumoWordings::m_upgrade_error_disk_size_p, true);
}

void VumoUpgradeControllerPrivate::onDownloadFinished()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    detachDownloader();
    installPackage();
}
