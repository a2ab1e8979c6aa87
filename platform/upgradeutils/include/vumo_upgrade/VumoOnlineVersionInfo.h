#pragma once

#include <QMetaType>
#include <QString>

namespace Vumo {
namespace Upgrade {

// One entry of an incremental package's file list.
struct VumoOnlineVersionInfo
{
    int operation = 0;   // 1 append, 2 erase, 4 upgrade; anything else means no operation
    QString md5;
    QString name;        // file name
    int size = 0;        // file length in bytes
    QString folder;      // folder relative to the bundle root, possibly with backslashes

    friend bool operator==(const VumoOnlineVersionInfo &a, const VumoOnlineVersionInfo &b)
    {
        return a.operation == b.operation && a.md5 == b.md5 && a.name == b.name && a.size == b.size
            && a.folder == b.folder;
    }
    friend bool operator!=(const VumoOnlineVersionInfo &a, const VumoOnlineVersionInfo &b)
    {
        return !(a == b);
    }
};

} // namespace Upgrade
} // namespace Vumo

Q_DECLARE_TYPEINFO(Vumo::Upgrade::VumoOnlineVersionInfo, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Vumo::Upgrade::VumoOnlineVersionInfo)
