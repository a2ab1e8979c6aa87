#pragma once

#include <QColor>
#include <QWidget>

namespace Vumo {
namespace Upgrade {

// A veil over a window's surface (the window less its shadow margin) that says "wait" or "look
// elsewhere". It follows the window's size and takes the mouse input that reaches it.
class VumoScrim : public QWidget
{
    Q_OBJECT
public:
    VumoScrim(QWidget *covered, const QColor &colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void cover();

    QWidget *covered_;
    QColor colour_;
};

} // namespace Upgrade
} // namespace Vumo
