#pragma once

#include <vumo_upgrade/VumoWindow.h>

#include <QScopedPointer>
#include <QWidget>

namespace Vumo {
namespace Upgrade {

class VumoToolButton;
class VumoTitleBarPrivate;

// The title bar of a VumoWindow: the window's title and the buttons its flags ask for. A double
// click maximises or restores the window when it offers maximise.
class VUMO_UPGRADE_EXPORT VumoTitleBar : public QWidget
{
    Q_OBJECT
public:
    VumoTitleBar(VumoWindow::Flags flags, QWidget *window);
    ~VumoTitleBar() override;

    // Null when the window's flags do not ask for the button.
    VumoToolButton *closeButton() const;
    VumoToolButton *minimizeButton() const;
    VumoToolButton *maximizeButton() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QScopedPointer<VumoTitleBarPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
