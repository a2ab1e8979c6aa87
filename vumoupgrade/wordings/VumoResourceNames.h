#pragma once

#include <QString>

// Names of the theme images the upgrade window shows.
namespace VumoResourceNames {
inline const QString small_close = QStringLiteral("small_close");
inline const QString upgrading_bg = QStringLiteral("upgrading_bg");
}
