// The update check: the client's answer once, then the data-center library, retried on a growing delay.
#include "controller/VumoUpgradeController_p.h"

#include "VumoAppDCLookup.h"
#include "VumoLog.h"
#include "controller/VumoUpgradeTuning.h"
#include "installer/VumoPackageTrust.h"
#include "wordings/VumoWordings.h"

#include <vumo_appdc.h>
#include <vumo_upgrade/VumoOwnThread.h>
#include <vumo_upgrade/VumoUrlForLog.h>


namespace {

// Never reset: retries are counted over the whole run.
int checkRetryCount = 0;
const int kRetryDelaysSeconds[] = {1, 2, 4, 8, 32, 64};
const int kRetryCount = int(sizeof(kRetryDelaysSeconds) / sizeof(kRetryDelaysSeconds[0]));

} // namespace

// Runs on a library thread: only hand the answer over to the GUI thread.
void VumoUpgradeControllerPrivate::vumo_appdc_update_check_callback(unsigned int seq, int code, const char *json,
                                                                    void *user)
{
    Q_UNUSED(seq);
    if (!user)
        return;
    emit static_cast<VumoUpgradeControllerPrivate *>(user)->upgradeCheckFinished(code, QString::fromUtf8(json));
}

bool VumoUpgradeControllerPrivate::regAppDCCheckUpdateCallback(bool reg)
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    const auto registerCallback =
        resolveAppDC<decltype(&c213cd7635c563b2)>(appDCLibName(), "c213cd7635c563b2");
    if (!registerCallback) {
        VUMO_LOG(VumoLogModule::Upgrade, "fail load vumo_appdc_update_reg_check_callback function");
        return false;
    }
    if (reg)
        registerCallback(&VumoUpgradeControllerPrivate::vumo_appdc_update_check_callback, this);
    else
        registerCallback(nullptr, nullptr);
    return true;
}

bool VumoUpgradeControllerPrivate::requestCheckUpgrade()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (!request.responseJson.isEmpty()) {
        VUMO_LOG(VumoLogModule::Upgrade, "use response from main app");
        onAppDCCheckUpdateFinish(0, request.responseJson);
        request.responseJson.clear();
        return true;
    }

    const auto check = resolveAppDC<decltype(&c213cd7635c563b1)>(appDCLibName(), "c213cd7635c563b1");
    if (!check) {
        VUMO_LOG(VumoLogModule::Upgrade, "fail load vumo_appdc_update_check function");
        return false;
    }
    const int result = check(1);
    if (result == 0)
        VUMO_LOG(VumoLogModule::Upgrade, "fail call vumo_appdc_update_check function");
    return result != 0;
}

bool VumoUpgradeControllerPrivate::retryRequestCheckUpgrade()
{
    const int count = checkRetryCount;
    if (count >= kRetryCount) {
        VUMO_LOG(VumoLogModule::Upgrade, "upgrade check retry times is more than 5, will not retry again.");
        return false;
    }
    const int delay = kRetryDelaysSeconds[count];
    VUMO_LOG(VumoLogModule::Upgrade, "upgrade check failed, count:%d, will retry after %d s", count, delay);
    QTimer::singleShot(delay * VumoUpgradeTuning::retryDelayUnitMs(), this, [this] {
        if (!requestCheckUpgrade())
            showFatal(VumoWordings::m_upgrade_error_request_ugprade_p, true);
    });
    ++checkRetryCount;
    return true;
}

void VumoUpgradeControllerPrivate::onAppDCCheckUpdateFinish(int code, QString json)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "code:%d, json:%s", code, VUMO_UTF8(Vumo::Upgrade::textForLog(json)));
    if (code != 0) {
        if (!retryRequestCheckUpgrade())
            showFatal(VumoWordings::m_upgrade_error_check_upgrade_p.arg(code), true);
        return;
    }

    if (versionReader.parse(json.toUtf8())) {
        VUMO_LOG(VumoLogModule::Upgrade, "online version:%s", VUMO_UTF8(versionReader.toString()));
        if (versionReader.localVersion() < versionReader.targetVersion()) {
            // A bundle that holds the publisher's key downloads nothing an unsigned answer names.
            if (VumoPackageTrust::answerIsTrusted(request.installedAppDirPath, answerProofOf(versionReader),
                                                  VumoLogModule::Upgrade))
                startDownload();
            else
                showFatal(VumoWordings::m_upgrade_error_hash_compare_p, true);
        } else {
            VUMO_LOG(VumoLogModule::Upgrade, "current version is newest");
            showFatal(VumoWordings::m_upgrade_version_is_newest_p, false);
        }
        return;
    }

    VUMO_LOG(VumoLogModule::Upgrade, "upgrade error:%s, %d, %s", VUMO_UTF8(Vumo::Upgrade::textForLog(json)), versionReader.returnCode(),
             VUMO_UTF8(versionReader.returnMessage()));
    if (versionReader.returnCode() == 0) {
        if (!retryRequestCheckUpgrade())
            showFatal(VumoWordings::m_upgrade_error_parse_response_json_p, true);
    } else {
        showFatal(VumoWordings::m_upgrade_error_check_upgrade_p.arg(versionReader.returnCode()), true);
    }
}
