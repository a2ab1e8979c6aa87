#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;

namespace Vumo {
namespace Upgrade {

// An overlay on a widget: a dark card with a message, and for the busy kind a turning indicator.
// It follows its parent's size and keeps the card centred (moved by an offset).
class VumoHud : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Text, Busy };

    VumoHud(Kind kind, QWidget *parent, const QString &text, const QString &detail, const QPoint &offset);

    // Hides at once and goes away when control returns to the event loop.
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *card_ = nullptr;
    QLabel *text_ = nullptr;
    QLabel *detail_ = nullptr;
    QPoint offset_;
};

} // namespace Upgrade
} // namespace Vumo
