#include "VumoScrim.h"

#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QEvent>
#include <QPainter>

namespace Vumo {
namespace Upgrade {

VumoScrim::VumoScrim(QWidget *covered, const QColor &colour)
    : QWidget(covered), covered_(covered), colour_(colour)
{
    setObjectName(QStringLiteral("vumo_scrim"));
    covered_->installEventFilter(this);
    cover();
}

bool VumoScrim::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == covered_ && event->type() == QEvent::Resize)
        cover();
    return QWidget::eventFilter(watched, event);
}

void VumoScrim::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

void VumoScrim::cover()
{
    // Over the window's own surface only: its shadow stays as it is.
    const QWidget *window = covered_->window();
    const auto *shadow = window->findChild<VumoWindowShadowEffect *>(QString(), Qt::FindDirectChildrenOnly);
    const int margin = shadow ? shadow->margin() : 0;
    const QRect surface = window->rect().adjusted(margin, margin, -margin, -margin);
    setGeometry(QRect(covered_->mapFrom(window, surface.topLeft()), surface.size()).intersected(covered_->rect()));
}

} // namespace Upgrade
} // namespace Vumo
