#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QString>

namespace Vumo {
namespace Upgrade {

class VUMO_UPGRADE_EXPORT VumoSystemInfo
{
public:
    // The user-interface language of the system locale as a QLocale::Language value, except that
    // traditional Chinese is reported as 32 and simplified Chinese as 25 (QLocale::Chinese).
    // Esperanto, whose QLocale value is also 32, is reported as QLocale::AnyLanguage so that it is
    // never taken for traditional Chinese.
    static int getSystemLanguage();

    // Sum of the lengths of the regular files below path. Symbolic links inside the tree are never
    // followed and count as nothing, so a link to a big file or a link loop adds no bytes (path
    // itself may be a link to the folder). A path that names a regular file gives its length; a
    // missing or empty path gives 0. Unreadable folders are skipped.
    static qint64 direcotrySize(const QString &path);
};

} // namespace Upgrade
} // namespace Vumo
