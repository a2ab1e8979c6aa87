#pragma once

#include <vumo_upgrade/VumoIndicatorWrapper.h>

#include <QPointer>
#include <QWidget>

class QLabel;

namespace Vumo {
namespace Upgrade {

class VumoToolButton;

// The dialog behind VumoIndicatorWrapper::showDialog: an optional title, a message, a row of buttons
// and an optional close button, on a surface with a shadow. It answers exactly once.
class VumoDialog : public QWidget
{
    Q_OBJECT
public:
    VumoDialog(QWidget *parent, const QString &text, const QStringList &buttons,
               VumoIndicatorWrapper::DialogCallback callback, const VumoIndicatorWrapper::DialogParam &param);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void answer(QAbstractButton *button, bool checked);
    void fitHeight();

    VumoIndicatorWrapper::DialogCallback callback_;
    bool closable_ = true;
    bool modal_ = true;
    QPointer<QWidget> scrim_;
    bool answered_ = false;
    int margin_ = 0;
    VumoToolButton *closeButton_ = nullptr;
    VumoToolButton *mainButton_ = nullptr;
};

} // namespace Upgrade
} // namespace Vumo
