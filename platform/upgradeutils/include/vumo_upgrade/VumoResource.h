#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QScopedPointer>
#include <QString>

namespace Vumo {
namespace Upgrade {

class VumoResourcePrivate;

// The library's default resources (translations under ":locale/", theme images under ":theme/").
// They are compiled into the library but appear in Qt's resource tree only once init() has run.
class VUMO_UPGRADE_EXPORT VumoResource
{
public:
    VumoResource();
    ~VumoResource();

    // Registers the default resources for the whole process. Safe to call again, from any
    // instance and any thread: the resources are registered once and stay until the process ends.
    bool init();

    // What init() did, in one line for a log.
    QString toString() const;

private:
    Q_DISABLE_COPY(VumoResource)
    QScopedPointer<VumoResourcePrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
