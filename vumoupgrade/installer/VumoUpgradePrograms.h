#pragma once

#include <QString>

// The outside programs that the installers and the controller start. Every call site names its program
// through this table, so only the paths differ between platforms. Each entry can be replaced through an
// environment variable; tests put recording stand-ins there.
namespace VumoUpgradePrograms {

QString open();        // VUMO_UPGRADE_OPEN
QString adminRunner(); // VUMO_UPGRADE_ADMIN
QString killall();     // VUMO_UPGRADE_KILLALL
QString chmod();       // VUMO_UPGRADE_CHMOD
QString cp();          // VUMO_UPGRADE_CP

// The operating-system version the version rule reads (VUMO_UPGRADE_OS_VERSION off macOS).
QString osVersion();

// The version rule: newer than 10.14 means programs are forked and waited for without their exit
// code, and administrator work goes through the system's authorisation prompt.
bool isNewerThan1014(const QString &version);
bool isNewerThan1014();

} // namespace VumoUpgradePrograms
