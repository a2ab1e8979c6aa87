#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QObject>
#include <QScopedPointer>

class QWidget;

namespace Vumo {
namespace Upgrade {

class VumoWindowShadowEffectPrivate;

// Paints a frameless window's surface (its palette's window colour with a hairline border) inset by
// the shadow margin, and a soft shadow in that margin. The window lays its content out inside the
// margin. Create the effect before the window is first shown: where a compositing manager runs the
// window then gets a translucent backing; where none runs the margin is 0 and only the surface and
// its border are painted. The effect is a child of the window.
class VUMO_UPGRADE_EXPORT VumoWindowShadowEffect : public QObject
{
    Q_OBJECT
public:
    // popup: a window that floats over another (a dialog) gets a deeper shadow. followsActivation:
    // the shadow is lighter while the window is not the active one.
    VumoWindowShadowEffect(QWidget *window, int blurRadius, bool popup, bool followsActivation);
    ~VumoWindowShadowEffect() override;

    int margin() const;

    // The margin a window must keep free around its surface for a shadow of blurRadius: at most
    // 8 px for ordinary windows and 16 px for popups, and 0 where nothing can show translucency.
    static int toLimitedBlurRadius(int blurRadius, bool popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScopedPointer<VumoWindowShadowEffectPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
