#pragma once

// Waiting times of the upgrade run. Tests shorten them through the environment; the defaults are
// what users get.
namespace VumoUpgradeTuning {

// Length of one "second" of the update-check retry delays (VUMO_UPGRADE_RETRY_UNIT_MS, default 1000).
int retryDelayUnitMs();

// Silence after which a download attempt times out (VUMO_UPGRADE_DOWNLOAD_TIMEOUT_MS, default 30000).
int downloadTimeoutMs();

} // namespace VumoUpgradeTuning
