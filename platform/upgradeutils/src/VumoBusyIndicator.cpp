#include "VumoBusyIndicator.h"

#include <QPainter>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kSide = 28;
constexpr int kStepDegrees = 30;
constexpr int kStepMs = 70;

} // namespace

VumoBusyIndicator::VumoBusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("hud_busy"));
    setFixedSize(kSide, kSide);
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + kStepDegrees) % 360;
        update();
    });
}

void VumoBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(QPalette::WindowText);
    const qreal width = 3.0;
    const QRectF ring = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor track = colour;
    track.setAlphaF(0.22);
    painter.setPen(QPen(track, width));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise: a negative start turns clockwise.
    painter.drawArc(ring, -angle_ * 16 + 90 * 16, -100 * 16);
}

void VumoBusyIndicator::showEvent(QShowEvent *event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void VumoBusyIndicator::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace Upgrade
} // namespace Vumo
