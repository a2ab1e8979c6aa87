#pragma once

#include <vumo_upgrade/VumoWidget.h>

#include <QScopedPointer>

namespace Vumo {
namespace Upgrade {

class VumoTitleBar;
class VumoWindowPrivate;

// The client's window without a system frame: the library's title bar above a content widget,
// styled by the theme's style sheet for the window's name (which is also its object name).
class VUMO_UPGRADE_EXPORT VumoWindow : public VumoWidget
{
    Q_OBJECT
public:
    // Bits of Flags. The updater's window uses 62 (TitleBarHint | CloseButtonHint |
    // MinimizeButtonHint | DeleteOnCloseHint | TaskbarHint): a title bar with close and minimise
    // buttons, deleted when closed, listed in the task bar. From an int: VumoWindow::Flags(62).
    enum Flag {
        NoHint = 0x00,
        MaximizeButtonHint = 0x01, // the title bar offers maximise and restore
        TitleBarHint = 0x02,       // the window has the library's title bar
        CloseButtonHint = 0x04,    // the title bar offers close
        MinimizeButtonHint = 0x08, // the title bar offers minimise
        DeleteOnCloseHint = 0x10,  // the window deletes itself once closed
        TaskbarHint = 0x20,        // listed in the task bar; without it the window is a tool window
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    // How the window answers a change of its size (by the user through the window manager, or by
    // code) once it has been shown: KeepAspectRatio adapts the other side so that the ratio of the
    // first shown size stays.
    enum AspectRatioFlag {
        FreeAspectRatio = 0,
        KeepAspectRatio = 1,
    };

    // parent: a widget parent makes this its child window; any other object owns the window and
    // deletes it when destroyed.
    VumoWindow(const QString &name, Flags flags, QObject *parent = nullptr,
               AspectRatioFlag aspectRatio = FreeAspectRatio);
    ~VumoWindow() override;

    QWidget *centralWidget() const;
    // Null for a window without TitleBarHint.
    VumoTitleBar *titleBar() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QScopedPointer<VumoWindowPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo

Q_DECLARE_OPERATORS_FOR_FLAGS(Vumo::Upgrade::VumoWindow::Flags)
