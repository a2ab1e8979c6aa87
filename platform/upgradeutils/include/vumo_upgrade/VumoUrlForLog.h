#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QString>

namespace Vumo {
namespace Upgrade {

// An address as log lines show it: without user name, password, query or fragment, which may
// carry credentials or tokens.
VUMO_UPGRADE_EXPORT QString urlForLog(const QString &address);

// A text (a service's answer, say) with every address in it shown as urlForLog() shows it,
// JSON-escaped ones ("http:\/\/...") included.
VUMO_UPGRADE_EXPORT QString textForLog(const QString &text);

} // namespace Upgrade
} // namespace Vumo
