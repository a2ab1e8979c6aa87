#pragma once

#include <QString>

// The application being upgraded: names the per-user folder, the package folder, the settings and
// the client process that is closed and started again.
inline const QString kVumoAppName = QStringLiteral("TamoVideoConference");
