#include "controller/VumoUpgradeTuning.h"

#include <QtGlobal>

namespace {

int positiveEnvironmentValue(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int VumoUpgradeTuning::retryDelayUnitMs() { return positiveEnvironmentValue("VUMO_UPGRADE_RETRY_UNIT_MS", 1000); }

int VumoUpgradeTuning::downloadTimeoutMs()
{
    return positiveEnvironmentValue("VUMO_UPGRADE_DOWNLOAD_TIMEOUT_MS", 30000);
}
