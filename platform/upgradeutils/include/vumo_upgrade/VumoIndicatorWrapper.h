#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QWidget;

namespace Vumo {
namespace Upgrade {

// Messages over a window: dialogs that ask, and HUDs that only tell. GUI thread only.
class VUMO_UPGRADE_EXPORT VumoIndicatorWrapper
{
public:
    struct DialogParam
    {
        QString title;                                     // shown above the text when not empty
        QString styleName = QStringLiteral("dialog_room"); // the theme's style sheet for the dialog
        bool modal = true;                                 // input to the parent's window waits
        bool closeButton = true;                           // a close button in the corner
    };

    // Called once per dialog: with the clicked button (its text is one of the given texts) and the
    // button's checked state; with a null button when the dialog was closed without a choice (its
    // close button, Escape, the window manager).
    using DialogCallback = std::function<void(QAbstractButton *button, bool checked)>;

    // A dialog for parent's window with the text and one button per entry of buttons, left to right,
    // the last one the main choice (also taken by Return). Returned sized but hidden, for the caller
    // to place and show; an answer closes it first and then calls back, and it deletes itself once
    // closed.
    static QWidget *showDialog(QWidget *parent, const QString &text, const QStringList &buttons,
                               DialogCallback callback, const DialogParam &param);

    // A short message centred on parent, moved by offset. It goes by itself after a couple of seconds
    // unless persistent; it never takes mouse input from parent.
    static void showTextHUD(QWidget *parent, const QString &text, const QPoint &offset, bool persistent);

    // A busy indicator with text (and a second, smaller line when detail is not empty) over parent,
    // holding back mouse input to parent until hideHUD.
    static void showProgressHUD(QWidget *parent, const QString &text, const QString &detail);

    // Removes the HUD shown over parent, if any. Showing a HUD replaces the one before.
    static void hideHUD(QWidget *parent);
};

} // namespace Upgrade
} // namespace Vumo
