#pragma once

#include <vumo_upgrade/VumoWindow.h>

#include <QSharedPointer>
#include <QString>

#include <functional>

class QAction;
class QEvent;
class QResizeEvent;
class VumoUpgradeWindowPrivate;

// The updater's only window: banner, progress bar, step and size line, finish line, and the cancel
// and finish buttons, whose texts and behaviour come from the controller's actions. It also shows
// the updater's messages and HUDs and refuses to close while closing is disabled.
class VumoUpgradeWindow : public Vumo::Upgrade::VumoWindow
{
    Q_OBJECT
public:
    // A fixed underlying type: the controller may hand over any int, and the window keeps it.
    enum ProcessStep : int {
        CheckStep = 0,
        DownloadStep = 1,
        InstallStep = 2,
    };

    VumoUpgradeWindow(Vumo::Upgrade::VumoWindow::Flags flags, QObject *parent);
    ~VumoUpgradeWindow() override;

    void setProcessStep(ProcessStep step);
    ProcessStep processStep() const;

    void onDownloadProgressChanged(int percent);
    QString humanReadableSize(qint64 bytes, int decimals) const;

    void setWebsite(const QString &website);
    void showFatal(const QString &text, bool openWebsite);
    void showConfirmDialog(const QString &title, const QString &text, std::function<void()> onConfirm,
                           std::function<void()> onCancel);

    void attachCancelAction(QAction *action);
    void attachFinishAction(QAction *action);
    void enableWindowClose(bool enable);
    // Asked on every close request while closing is enabled; true means the guard took the request
    // over and the window stays open for now.
    void setCloseGuard(std::function<bool()> guard);
    void enableCloseButton(bool enable);

    void showTextHUD(const QString &text);
    void showLoadingTip(const QString &text);
    void hideLoadingTip();

public slots:
    void onDownloadProgressBytesChanged(qint64 bytesReceived, qint64 bytesTotal);
    void onCloseClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSharedPointer<VumoUpgradeWindowPrivate> d;
};
