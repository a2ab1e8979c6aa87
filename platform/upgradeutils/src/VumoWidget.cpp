#include <vumo_upgrade/VumoWidget.h>

#include <QMouseEvent>

namespace Vumo {
namespace Upgrade {

class VumoWidgetPrivate
{
public:
    bool dragable = false;
    bool dragging = false;
    QRect boundingRect;
    QPoint grabOffset; // from the window's top-left corner to the pointer, at the press

    QPoint keptInside(const QPoint &topLeft, const QSize &size) const
    {
        if (boundingRect.isNull())
            return topLeft;
        // A window larger than the rectangle keeps its top-left corner inside.
        const int x = qMax(boundingRect.left(), qMin(topLeft.x(), boundingRect.right() + 1 - size.width()));
        const int y = qMax(boundingRect.top(), qMin(topLeft.y(), boundingRect.bottom() + 1 - size.height()));
        return QPoint(x, y);
    }
};

VumoWidget::VumoWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), d(new VumoWidgetPrivate)
{
}

VumoWidget::~VumoWidget() = default;

void VumoWidget::setDragable(bool dragable)
{
    d->dragable = dragable;
    if (!dragable)
        d->dragging = false;
}

bool VumoWidget::isDragable() const { return d->dragable; }

void VumoWidget::setBoundingRect(const QRect &rect) { d->boundingRect = rect; }

QRect VumoWidget::boundingRect() const { return d->boundingRect; }

void VumoWidget::mousePressEvent(QMouseEvent *event)
{
    const bool movable = isWindow() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (d->dragable && movable && event->button() == Qt::LeftButton) {
        d->dragging = true;
        d->grabOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VumoWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (d->dragging && (event->buttons() & Qt::LeftButton)) {
        move(d->keptInside(event->globalPos() - d->grabOffset, frameGeometry().size()));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void VumoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (d->dragging && event->button() == Qt::LeftButton) {
        d->dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace Upgrade
} // namespace Vumo
