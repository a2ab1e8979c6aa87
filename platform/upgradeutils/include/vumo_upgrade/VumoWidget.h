#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QRect>
#include <QScopedPointer>
#include <QWidget>

namespace Vumo {
namespace Upgrade {

class VumoWidgetPrivate;

// A widget that, as a window without a system frame, can be moved by dragging its body with the
// left mouse button: presses that no child takes start the drag.
class VUMO_UPGRADE_EXPORT VumoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VumoWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VumoWidget() override;

    void setDragable(bool dragable);
    bool isDragable() const;

    // While dragged, the window is kept inside rect (global coordinates); a null rect leaves it free.
    void setBoundingRect(const QRect &rect);
    QRect boundingRect() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QScopedPointer<VumoWidgetPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
