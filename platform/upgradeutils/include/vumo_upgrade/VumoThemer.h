#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QIcon>
#include <QPixmap>
#include <QScopedPointer>
#include <QString>

namespace Vumo {
namespace Upgrade {

class VumoThemerPrivate;

// The client's theme: named images and style sheets from the library's default resources
// (":theme/<name>.png", with a "@2x" variant for high-density screens, and ":theme/<name>.qss").
// GUI thread only.
class VUMO_UPGRADE_EXPORT VumoThemer
{
public:
    static VumoThemer *instance();

    // The image `name` as a button or widget in `mode` shows it, at opacity `alpha` (0 transparent
    // to 255 opaque). Normal is the image itself, Active its "_hover" face, Selected its "_pressed"
    // face (else the hover face), Disabled the image faded. A null pixmap when the theme has no
    // image of that name.
    QPixmap truncateIcon(const QString &name, QIcon::Mode mode, int alpha) const;

    // The style sheet the theme keeps for a window, dialog or overlay name; empty when it has none.
    QString styleSheet(const QString &name) const;

private:
    VumoThemer();
    ~VumoThemer();
    Q_DISABLE_COPY(VumoThemer)
    QScopedPointer<VumoThemerPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
