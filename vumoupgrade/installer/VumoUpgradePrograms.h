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

// One version rule (a product version above 10.14001) picks both behaviours below: they always go
// together, and the number stays as the installer has always documented it.

// Programs are forked and waited for, and processExecute answers 1 instead of their exit code;
// otherwise they run through QProcess, which reports it.
bool forksPrograms(const QString &version = osVersion());
// Killing processes and making bundle programs runnable go through the system's authorisation
// prompt, started in the background; otherwise they run directly.
bool elevatesThroughPrompt(const QString &version = osVersion());

} // namespace VumoUpgradePrograms
