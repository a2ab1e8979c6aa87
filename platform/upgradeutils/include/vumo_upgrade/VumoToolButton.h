#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QScopedPointer>
#include <QToolButton>

class QAction;

namespace Vumo {
namespace Upgrade {

class VumoToolButtonPrivate;

// A flat button styled by the theme: an optional face image and a text with a chosen alignment.
class VUMO_UPGRADE_EXPORT VumoToolButton : public QToolButton
{
    Q_OBJECT
public:
    // name: the theme image of the button face (see VumoThemer::truncateIcon for the hover, pressed
    // and disabled faces); empty for a text-only button.
    explicit VumoToolButton(const QString &name, QWidget *parent = nullptr);
    ~VumoToolButton() override;

    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const;

    // From now on the button shows the action's text, is enabled and visible as the action is,
    // triggers it when clicked and returns it from defaultAction(). A change of the action's
    // visibility shows or hides the button; other changes leave its visibility alone. receiver,
    // when given, also gets the action, so that its shortcut works anywhere in the receiver's window.
    void attachAction(QAction *action, QWidget *receiver);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    QScopedPointer<VumoToolButtonPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
