#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include "VumoCompositor.h"
#include "VumoShadowTile.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kWindowRadiusLimit = 8;
constexpr int kPopupRadiusLimit = 16;
constexpr qreal kActiveStrength = 0.55;
constexpr qreal kInactiveStrength = 0.30;
constexpr qreal kPopupStrength = 0.60;
const QColor kBorderColour(16, 24, 48, 40);

// Light from above: the shadow falls a little lower than the surface.
constexpr int kShadowDrop = 1;

} // namespace

class VumoWindowShadowEffectPrivate
{
public:
    QWidget *window = nullptr;
    int margin = 0;
    bool popup = false;
    bool followsActivation = false;
    QImage activeTile;
    QImage inactiveTile;

    void paint(QPainter &painter) const
    {
        const QRect all = window->rect();
        const QRect surface = all.adjusted(margin, margin, -margin, -margin);
        if (margin > 0) {
            const bool active = !followsActivation || window->isActiveWindow();
            paintShadow(painter, active ? activeTile : inactiveTile, all.translated(0, kShadowDrop));
        }
        painter.fillRect(surface, window->palette().color(QPalette::Window));
        painter.setPen(kBorderColour);
        painter.drawRect(QRectF(surface).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Nine pieces of the tile: corners as they are, edges stretched along the window's sides.
    void paintShadow(QPainter &painter, const QImage &tile, const QRect &area) const
    {
        const int c = 2 * margin;
        const int middleWidth = area.width() - 2 * c;
        const int middleHeight = area.height() - 2 * c;
        if (middleWidth < 0 || middleHeight < 0)
            return;
        const int l = area.left(), t = area.top(), r = area.right() + 1 - c, b = area.bottom() + 1 - c;
        const int m = c + 1; // first column or row of the tile after the stretchable one
        painter.drawImage(QRect(l, t, c, c), tile, QRect(0, 0, c, c));
        painter.drawImage(QRect(r, t, c, c), tile, QRect(m, 0, c, c));
        painter.drawImage(QRect(l, b, c, c), tile, QRect(0, m, c, c));
        painter.drawImage(QRect(r, b, c, c), tile, QRect(m, m, c, c));
        painter.drawImage(QRect(l + c, t, middleWidth, c), tile, QRect(c, 0, 1, c));
        painter.drawImage(QRect(l + c, b, middleWidth, c), tile, QRect(c, m, 1, c));
        painter.drawImage(QRect(l, t + c, c, middleHeight), tile, QRect(0, c, c, 1));
        painter.drawImage(QRect(r, t + c, c, middleHeight), tile, QRect(m, c, c, 1));
    }
};

VumoWindowShadowEffect::VumoWindowShadowEffect(QWidget *window, int blurRadius, bool popup,
                                               bool followsActivation)
    : QObject(window), d(new VumoWindowShadowEffectPrivate)
{
    d->window = window;
    d->popup = popup;
    d->followsActivation = followsActivation;
    if (!window)
        return;
    d->margin = toLimitedBlurRadius(blurRadius, popup);
    if (d->margin > 0) {
        d->activeTile = makeShadowTile(d->margin, popup ? kPopupStrength : kActiveStrength);
        if (followsActivation)
            d->inactiveTile = makeShadowTile(d->margin, kInactiveStrength);
        window->setAttribute(Qt::WA_TranslucentBackground);
    }
    window->installEventFilter(this);
    window->update();
}

VumoWindowShadowEffect::~VumoWindowShadowEffect() = default;

int VumoWindowShadowEffect::margin() const { return d->margin; }

int VumoWindowShadowEffect::toLimitedBlurRadius(int blurRadius, bool popup)
{
    if (blurRadius <= 0 || !isCompositingActive())
        return 0;
    return qMin(blurRadius, popup ? kPopupRadiusLimit : kWindowRadiusLimit);
}

bool VumoWindowShadowEffect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->window) {
        switch (event->type()) {
        case QEvent::Paint: {
            // Runs before the window's own paint handler, so the window draws over its surface.
            QPainter painter(d->window);
            d->paint(painter);
            break;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (d->followsActivation && d->margin > 0)
                d->window->update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Upgrade
} // namespace Vumo
