#pragma once

#include <QTimer>
#include <QWidget>

namespace Vumo {
namespace Upgrade {

// A turning arc that says "working"; it turns only while shown.
class VumoBusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit VumoBusyIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace Upgrade
} // namespace Vumo
