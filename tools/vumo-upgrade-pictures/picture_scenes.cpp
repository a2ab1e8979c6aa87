#include "picture_scenes.h"

#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

namespace {

const QString kAppName = QStringLiteral("TamoVideoConference");
constexpr qint64 kPackageBytes = 90596966; // 86.4 MB

void downloading(VumoUpgradeWindow &window, int percent)
{
    window.setProcessStep(VumoUpgradeWindow::DownloadStep);
    window.onDownloadProgressChanged(percent);
    window.onDownloadProgressBytesChanged(kPackageBytes * percent / 100, kPackageBytes);
}

// After the download the bar stays full and the size line keeps the last count.
void installing(VumoUpgradeWindow &window)
{
    downloading(window, 100);
    window.setProcessStep(VumoUpgradeWindow::InstallStep);
}

} // namespace

std::vector<PictureScene> pictureScenes()
{
    return {
        {QStringLiteral("checking"), [](VumoUpgradeWindow &w) { w.setProcessStep(VumoUpgradeWindow::CheckStep); }},
        {QStringLiteral("downloading"), [](VumoUpgradeWindow &w) { downloading(w, 42); }},
        {QStringLiteral("installing"), [](VumoUpgradeWindow &w) { installing(w); }},
        {QStringLiteral("finished"),
         [](VumoUpgradeWindow &w) {
             installing(w);
             w.onDownloadProgressChanged(99);
             w.onDownloadProgressChanged(100);
         }},
        {QStringLiteral("fatal"),
         [](VumoUpgradeWindow &w) {
             downloading(w, 42);
             w.showFatal(VumoWordings::m_upgrade_error_download_pkg_timeout_p, true);
         }},
        {QStringLiteral("fatal_long"),
         [](VumoUpgradeWindow &w) {
             installing(w);
             w.showFatal(VumoWordings::m_upgrade_error_rollback_failed_p, true);
         }},
        {QStringLiteral("confirm_forced"),
         [](VumoUpgradeWindow &w) {
             downloading(w, 42);
             w.showConfirmDialog(VumoWordings::m_upgrade_title_ensure_cancel_download,
                                 VumoWordings::m_upgrade_tip_ensure_cancel_download.arg(kAppName), [] {}, [] {});
         }},
        {QStringLiteral("confirm_optional"),
         [](VumoUpgradeWindow &w) {
             downloading(w, 42);
             w.showConfirmDialog(QString(), VumoWordings::m_upgrade_title_ensure_cancel_download, [] {}, [] {});
         }},
        {QStringLiteral("loading_hud"),
         [](VumoUpgradeWindow &w) {
             installing(w);
             w.showLoadingTip(VumoWordings::m_cancelling);
         }},
        {QStringLiteral("text_hud"),
         [](VumoUpgradeWindow &w) {
             installing(w);
             w.showTextHUD(VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p);
         }},
    };
}
