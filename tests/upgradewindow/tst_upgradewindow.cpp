/*
 * Drives a live upgrade window through its public methods, its named child widgets and the X
 * server, and checks what a user would see and what reaches the attached actions and callbacks.
 * Each test, and each of its data rows, starts with two fresh actions and an exposed window and
 * ends with all three destroyed, so nothing carries over through them. Most effects are compared
 * at once; those that pass through the window manager, a layout or a deferred deletion are polled
 * with the QTRY macros. Texts are compared with the VumoWordings values in force, which only the
 * language test changes, and it puts them back.
 */
#include "test_suites.h"
#include "widget_probe.h"
#include "x_requests.h"

#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoIndicatorWrapper.h>
#include <vumo_upgrade/VumoTitleBar.h>
#include <vumo_upgrade/VumoToolButton.h>
#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QAction>
#include <QDesktopServices>
#include <QLayout>
#include <QMetaMethod>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace windowtest;
using Vumo::Upgrade::VumoIndicatorWrapper;
using Vumo::Upgrade::VumoWindow;
using Vumo::Upgrade::VumoWindowShadowEffect;

namespace {

// What the controller passes: title bar with close and minimise, deleted on close, in the task bar.
const VumoWindow::Flags kControllerFlags(62);

// The widest size line a download shows: four digits before the point on both sides.
constexpr qint64 kLargestShownBytes = qint64(1023) * 1024 * 1024 * 1024 + qint64(900) * 1024 * 1024 * 1024 / 1000;

// Counts the addresses the desktop would have opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were handed over; a list rather than a flag, so a second opening
    // of the same address would fail the comparison too.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the string "open", so it must stay a slot with this name
    // and a single QUrl argument; the compiler will not notice a rename.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// QtTest runs the private slots in the order of declaration and pairs each test with the slot of
// the same name ending in _data. init() and cleanup() are recognised by name and wrap every data
// row, not just every function.
class TestUpgradeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void metaObjectHasTheSlotsInOrder();
    void closeRequest_data();
    void closeRequest();
    void humanReadableSize_data();
    void humanReadableSize();
    void sizeLine_data();
    void sizeLine();
    void processStep_data();
    void processStep();
    void fullBarFinishesOnlyTheInstallStep();
    void ownCloseButton_data();
    void ownCloseButton();
    void buttonsFollowTheirActions();
    void attachFinishActionKeepsVisibility_data();
    void attachFinishActionKeepsVisibility();
    void enableCloseButtonTouchesOnlyTheTitleBar();
    void confirmDialog_data();
    void confirmDialog();
    void fatalMessage_data();
    void fatalMessage();
    void messageHoldsBackTheWindow();
    void loadingTip();
    void closeButtonStaysInTheCorner_data();
    void closeButtonStaysInTheCorner();
    void textsFitInEveryLanguage_data();
    void textsFitInEveryLanguage();

private:
    // Kept out of the slots section because QtTest would otherwise run it as a test of its own.
    void showWindow();

    // A closed window deletes itself, so a guarded pointer is needed: it turns null at that
    // moment, which is how the tests observe that the window has really gone.
    QPointer<VumoUpgradeWindow> window_;
    // The test owns both actions. The window is only handed raw pointers to them, so they have to
    // outlive it.
    std::unique_ptr<QAction> cancelAction_;
    std::unique_ptr<QAction> finishAction_;
};

void TestUpgradeWindow::init()
{
    cancelAction_ = std::make_unique<QAction>(VumoWordings::m_cancel);
    finishAction_ = std::make_unique<QAction>(VumoWordings::m_confirm);
    showWindow();
}

void TestUpgradeWindow::showWindow()
{
    window_ = new VumoUpgradeWindow(kControllerFlags, nullptr);
    window_->move(300, 200);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

// The window goes before the actions its buttons may be attached to. A test that closed the window
// leaves window_ null here, and deleting null does nothing.
void TestUpgradeWindow::cleanup()
{
    delete window_;
    cancelAction_.reset();
    finishAction_.reset();
    // Objects released with deleteLater() normally wait for an event loop. Flushing them here
    // keeps leftovers such as dismissed dialogs out of the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pins the names, signatures and order of what moc registers for the window, because callers can
// reach these methods by string or by index, where a change would only show at run time.
void TestUpgradeWindow::metaObjectHasTheSlotsInOrder()
{
    const QMetaObject *meta = window_->metaObject();
    QStringList own;
    // Starting at methodOffset() skips everything inherited from the base classes, so the list
    // holds only what the window class itself declares. An added signal would appear in it as
    // "other".
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        own << QStringLiteral("%1 %2").arg(method.methodType() == QMetaMethod::Slot ? "slot" : "other",
                                            QString::fromLatin1(method.methodSignature()));
    }
    // moc records qint64 under its underlying name.
    QCOMPARE(own, QStringList({"slot onDownloadProgressBytesChanged(qlonglong,qlonglong)", "slot onCloseClicked()"}));
}

void TestUpgradeWindow::closeRequest_data()
{
    QTest::addColumn<bool>("closeEnabled");
    QTest::addColumn<bool>("fromWindowManager");
    QTest::newRow("disabled, close()") << false << false;
    QTest::newRow("disabled, window manager") << false << true;
    QTest::newRow("enabled, close()") << true << false;
    QTest::newRow("enabled, window manager") << true << true;
}

// Sends the same request by two routes, a direct close() and a message from the window manager,
// since both must obey enableWindowClose().
void TestUpgradeWindow::closeRequest()
{
    QFETCH(bool, closeEnabled);
    QFETCH(bool, fromWindowManager);
    window_->enableWindowClose(closeEnabled);
    if (fromWindowManager)
        requestWindowManagerClose(uint32_t(window_->winId()));
    else
        window_->close();

    if (closeEnabled) {
        QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), 15000); // closed and deleted
        return;
    }
    // A refused close is not silent: the window stays and a HUD explains why. Polling is needed
    // because the window manager's request arrives through the X connection some time later.
    QTRY_COMPARE_WITH_TIMEOUT(hudText(window_), VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p,
                              15000);
    QVERIFY(window_->isVisible());
    // Closing is allowed again once enabled.
    window_->enableWindowClose(true);
    window_->close();
    QTRY_VERIFY(window_.isNull());
}

void TestUpgradeWindow::humanReadableSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    const QString kb = VumoWordings::m_file_size_kb, mb = VumoWordings::m_file_size_mb;
    QTest::newRow("nothing") << qint64(0) << 1 << "0.0" << kb;
    // 1023 / 1024 = 0.999, which one decimal rounds to 1.0. Kilobytes are the smallest unit, so
    // even zero bytes are shown in them.
    QTest::newRow("below a kilobyte rounds up") << qint64(1023) << 1 << "1.0" << kb;
    QTest::newRow("one kilobyte") << qint64(1024) << 1 << "1.0" << kb;
    // The unit is chosen before rounding: 1048575 / 1024 = 1023.999 is still below 1024, so it
    // stays in kilobytes and is then rounded to 1024.0 instead of moving on to 1.0 megabytes.
    QTest::newRow("just below a megabyte") << qint64(1048575) << 1 << "1024.0" << kb;
    QTest::newRow("one megabyte") << qint64(1048576) << 1 << "1.0" << mb;
    QTest::newRow("decimals") << qint64(1572864) << 2 << "1.50" << mb;
    // 1572864 / 1048576 = 1.5, which becomes 2 without decimals; the row above shows the same
    // count as 1.50.
    QTest::newRow("no decimals") << qint64(1572864) << 0 << "2" << mb;
    QTest::newRow("gigabytes") << qint64(5) * 1024 * 1024 * 1024 << 1 << "5.0" << VumoWordings::m_file_size_gb;
    // The largest qint64 is 8 EiB, so the zetta and yotta units are never reached.
    QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << 1 << "8.0" << VumoWordings::m_file_size_eb;
}

void TestUpgradeWindow::humanReadableSize()
{
    QFETCH(qint64, bytes);
    QFETCH(int, decimals);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QCOMPARE(window_->humanReadableSize(bytes, decimals), number + QLatin1Char(' ') + unit);
}

void TestUpgradeWindow::sizeLine_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("shown");
    const QString kb = VumoWordings::m_file_size_kb, mb = VumoWordings::m_file_size_mb;
    // Each side picks its own unit: 1536 / 1024 = 1.5 kilobytes against 3145728 / 1048576 = 3.0
    // megabytes.
    QTest::newRow("known length") << qint64(1536) << qint64(3145728) << QStringLiteral("1.5 %1/3.0 %2").arg(kb, mb);
    // A total of -1 means the length is not known; the slash and the second figure are then left
    // out.
    QTest::newRow("unknown length") << qint64(2048) << qint64(-1) << QStringLiteral("2.0 %1").arg(kb);
}

void TestUpgradeWindow::sizeLine()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, shown);
    // The controller connects the downloader's byte counts by name.
    QVERIFY(QMetaObject::invokeMethod(window_, "onDownloadProgressBytesChanged", Q_ARG(qint64, received),
                                      Q_ARG(qint64, total)));
    // The invocation comes from the window's own thread and therefore runs directly, so the label
    // can be read without waiting.
    QCOMPARE(sizeLabel(window_)->text(), shown);
}

void TestUpgradeWindow::processStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("barAfter");
    QTest::newRow("checking") << 0 << VumoWordings::m_upgrade_checking_step_p << 55;
    QTest::newRow("downloading resets the bar") << 1 << VumoWordings::m_upgrade_downloading_step_p << 0;
    QTest::newRow("installing") << 2 << VumoWordings::m_upgrade_installing_step_p << 55;
    // A value outside the known steps is still stored and reported back, but it blanks the label
    // and leaves the bar alone.
    QTest::newRow("unknown step") << 7 << QString() << 55;
}

void TestUpgradeWindow::processStep()
{
    QFETCH(int, step);
    QFETCH(QString, label);
    QFETCH(int, barAfter);
    // The bar is first put at 55, a value that is neither the reset value 0 nor the 100 that would
    // finish the install step, so the later check can tell "kept" from "reset".
    window_->setProcessStep(VumoUpgradeWindow::InstallStep);
    window_->onDownloadProgressChanged(55);
    window_->setProcessStep(VumoUpgradeWindow::ProcessStep(step));
    QCOMPARE(int(window_->processStep()), step);
    QCOMPARE(stepLabel(window_)->text(), label);
    QCOMPARE(window_->findChild<QProgressBar *>()->value(), barAfter);
}

// The same report of 100 means different things: during the download it only fills the bar, during
// the install it swaps the step and size texts for the finish text and the cancel button for the
// finish button.
void TestUpgradeWindow::fullBarFinishesOnlyTheInstallStep()
{
    window_->attachCancelAction(cancelAction_.get());
    window_->attachFinishAction(finishAction_.get());
    auto *cancel = named<QAbstractButton>(window_, "cancel_upgrade");
    auto *finish = named<QAbstractButton>(window_, "upgrade_finish");
    auto *finishLabel = named<QLabel>(window_, "tip_finish");

    window_->setProcessStep(VumoUpgradeWindow::DownloadStep);
    window_->onDownloadProgressBytesChanged(1024, 2048);
    window_->onDownloadProgressChanged(100);
    QCOMPARE(stepLabel(window_)->text(), VumoWordings::m_upgrade_downloading_step_p);
    QVERIFY(!sizeLabel(window_)->text().isEmpty());
    QVERIFY(finishLabel->text().isEmpty());
    QVERIFY(cancel->isVisible());
    QVERIFY(!finish->isVisible());

    window_->setProcessStep(VumoUpgradeWindow::InstallStep);
    // The bar still stands at 100 from the download, because entering the install step does not
    // reset it. It has to drop to 40 first, or the next 100 would be no change and the finish
    // would not happen.
    window_->onDownloadProgressChanged(40);
    window_->onDownloadProgressChanged(100);
    QVERIFY(stepLabel(window_)->text().isEmpty());
    QVERIFY(sizeLabel(window_)->text().isEmpty());
    QCOMPARE(finishLabel->text(), VumoWordings::m_upgrade_install_finished_p);
    QVERIFY(!cancel->isVisible());
    QVERIFY(finish->isVisible());
    QCOMPARE(finish->text(), VumoWordings::m_confirm);

    // The switch happens when the bar reaches 100, not each time 100 is reported.
    window_->setProcessStep(VumoUpgradeWindow::InstallStep);
    window_->onDownloadProgressChanged(100);
    QCOMPARE(stepLabel(window_)->text(), VumoWordings::m_upgrade_installing_step_p);
}

void TestUpgradeWindow::ownCloseButton_data()
{
    QTest::addColumn<bool>("withCancelAction");
    QTest::addColumn<bool>("actionEnabled");
    QTest::newRow("no cancel action") << false << false;
    QTest::newRow("enabled cancel action") << true << true;
    QTest::newRow("disabled cancel action") << true << false;
}

// The window's own close button does not close anything. With a cancel action attached it hands
// the click to that action and the window stays as it is; without one it minimises the window.
void TestUpgradeWindow::ownCloseButton()
{
    QFETCH(bool, withCancelAction);
    QFETCH(bool, actionEnabled);
    QSignalSpy triggered(cancelAction_.get(), &QAction::triggered);
    if (withCancelAction) {
        window_->attachCancelAction(cancelAction_.get());
        cancelAction_->setEnabled(actionEnabled);
    }
    auto *closeButton = named<QAbstractButton>(window_, "btn_close");
    QVERIFY(closeButton->isVisible());
    QTest::mouseClick(closeButton, Qt::LeftButton);

    // Minimising is carried out by the window manager, hence the wait. The action exists in this
    // row too but was not attached, so it must stay silent.
    if (!withCancelAction) {
        QTRY_VERIFY_WITH_TIMEOUT(window_->isMinimized(), 15000);
        QCOMPARE(triggered.count(), 0);
        return;
    }
    // This holds for the disabled action as well: the close button still makes it emit triggered,
    // once and with checked set to false.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.at(0).at(0).toBool(), false);
    QVERIFY(!window_->isMinimized());
    QVERIFY(window_->isVisible());
}

// The button mirrors its action in both directions: a click triggers the action, and changes to
// the action's text, visibility or enabled state show on the button at once, without a pass
// through the event loop.
void TestUpgradeWindow::buttonsFollowTheirActions()
{
    window_->attachCancelAction(cancelAction_.get());
    auto *cancel = named<QAbstractButton>(window_, "cancel_upgrade");
    QCOMPARE(cancel->text(), VumoWordings::m_cancel);
    QSignalSpy triggered(cancelAction_.get(), &QAction::triggered);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);

    // What the controller's enableControl does after a message.
    cancelAction_->setEnabled(false);
    cancelAction_->setVisible(false);
    QVERIFY(!cancel->isVisible());
    cancelAction_->setVisible(true);
    cancelAction_->setEnabled(true);
    QVERIFY(cancel->isVisible());
    QVERIFY(cancel->isEnabled());
    cancelAction_->setText(QStringLiteral("Stop"));
    QCOMPARE(cancel->text(), QStringLiteral("Stop"));
}

void TestUpgradeWindow::attachFinishActionKeepsVisibility_data()
{
    QTest::addColumn<bool>("actionVisible");
    QTest::addColumn<bool>("finishedFirst");
    QTest::newRow("hidden button, visible action") << true << false;
    QTest::newRow("hidden button, hidden action") << false << false;
    QTest::newRow("shown button, hidden action") << false << true;
}

// Attaching takes over the action's text but not its visibility. Whether the finish button shows
// depends on the install having finished, so a visible action must not reveal it early and a
// hidden one must not take it away.
void TestUpgradeWindow::attachFinishActionKeepsVisibility()
{
    QFETCH(bool, actionVisible);
    QFETCH(bool, finishedFirst);
    auto *finish = named<QAbstractButton>(window_, "upgrade_finish");
    if (finishedFirst) {
        // Reaching 100 in the install step is what shows the finish button, here before any action
        // has been attached to it.
        window_->setProcessStep(VumoUpgradeWindow::InstallStep);
        window_->onDownloadProgressChanged(100);
    }
    QCOMPARE(finish->isVisible(), finishedFirst);
    finishAction_->setVisible(actionVisible);
    window_->attachFinishAction(finishAction_.get());
    QCOMPARE(finish->isVisible(), finishedFirst);
    QCOMPARE(finish->text(), VumoWordings::m_confirm);
}

void TestUpgradeWindow::enableCloseButtonTouchesOnlyTheTitleBar()
{
    QVERIFY(window_->titleBar());
    // The title bar exists but is hidden in this window; its close button is a different widget
    // from btn_close, which is the one the user sees.
    QVERIFY(!window_->titleBar()->isVisible());
    QAbstractButton *titleClose = window_->titleBar()->closeButton();
    QVERIFY(titleClose);
    window_->enableCloseButton(false);
    QVERIFY(!titleClose->isEnabled());
    QVERIFY(named<QAbstractButton>(window_, "btn_close")->isEnabled());
    window_->enableCloseButton(true);
    QVERIFY(titleClose->isEnabled());
}

void TestUpgradeWindow::confirmDialog_data()
{
    QTest::addColumn<bool>("clickConfirm");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("withCancelCallback");
    QTest::newRow("confirm") << true << QString() << true;
    QTest::newRow("cancel, with title") << false << QStringLiteral("Stop installing the update?") << true;
    // Leaves the callback as an empty std::function. Calling that would throw, so the dialog has
    // to check it before use and still go away on cancel.
    QTest::newRow("cancel without a callback") << false << QString() << false;
}

void TestUpgradeWindow::confirmDialog()
{
    QFETCH(bool, clickConfirm);
    QFETCH(QString, title);
    QFETCH(bool, withCancelCallback);
    int confirmed = 0, cancelled = 0;
    std::function<void()> onCancel;
    if (withCancelCallback)
        onCancel = [&] { ++cancelled; };
    window_->showConfirmDialog(title, QStringLiteral("Stop the download?"), [&] { ++confirmed; }, onCancel);

    QPointer<QWidget> dialog = visibleDialog(window_, QStringLiteral("upgrade_dialog_common"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The distance allows two pixels because centring an odd size on an even one has to round, and
    // it is polled because the final position may settle only after the dialog is exposed.
    QTRY_VERIFY((dialog->geometry().center() - window_->geometry().center()).manhattanLength() <= 2);
    const auto *titleLabel = dialog->findChild<QLabel *>(QStringLiteral("dialog_title"));
    // An empty title produces no title label at all, rather than an empty one that would take up
    // room.
    QCOMPARE(titleLabel != nullptr, !title.isEmpty());
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("dialog_close")));

    QAbstractButton *button = dialogButton(dialog, clickConfirm ? VumoWordings::m_confirm : VumoWordings::m_cancel);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(confirmed, clickConfirm ? 1 : 0);
    // The && binds tighter than the conditional, so 1 is expected only when cancel was clicked and
    // a callback was given.
    QCOMPARE(cancelled, !clickConfirm && withCancelCallback ? 1 : 0);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(window_->isVisible());
}

void TestUpgradeWindow::fatalMessage_data()
{
    QTest::addColumn<bool>("openWebsite");
    QTest::addColumn<QString>("website");
    QTest::addColumn<bool>("opened");
    QTest::newRow("asks for the web site") << true << QStringLiteral("https://www.tamovideo.example/download") << true;
    QTest::newRow("does not ask") << false << QStringLiteral("https://www.tamovideo.example/download") << false;
    // A file address is refused even though opening was asked for: only web addresses may be
    // passed on to the desktop.
    QTest::newRow("not a web address") << true << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("no address") << true << QString() << false;
}

void TestUpgradeWindow::fatalMessage()
{
    QFETCH(bool, openWebsite);
    QFETCH(QString, website);
    QFETCH(bool, opened);
    UrlRecorder recorder;
    // The file scheme is caught as well, so if the window did pass such an address on, it would be
    // recorded and fail the test instead of being opened on the machine.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    window_->setWebsite(website);
    window_->showFatal(QStringLiteral("The download timed out."), openWebsite);
    QPointer<QWidget> dialog = visibleDialog(window_, QStringLiteral("upgrade_dialog_common"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("dialog_close")));
    QTRY_VERIFY((dialog->geometry().center() - window_->geometry().center()).manhattanLength() <= 2);
    QCOMPARE(dialog->findChildren<QAbstractButton *>(QStringLiteral("dialog_button")).size(), 1);

    QTest::mouseClick(dialogButton(dialog, VumoWordings::m_confirm), Qt::LeftButton);
    // Confirming a fatal message closes the window itself, unlike the confirm dialog, after which
    // it stays.
    QTRY_VERIFY(window_.isNull());
    QCOMPARE(recorder.opened, opened ? QList<QUrl>{QUrl(website)} : QList<QUrl>());
    // URL handlers are registered for the whole process, so they are taken back before the local
    // recorder goes out of scope.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestUpgradeWindow::messageHoldsBackTheWindow()
{
    window_->attachCancelAction(cancelAction_.get());
    QSignalSpy triggered(cancelAction_.get(), &QAction::triggered);
    window_->showFatal(QStringLiteral("The update failed."), false);
    QWidget *dialog = visibleDialog(window_, QStringLiteral("upgrade_dialog_common"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The click is aimed at the button behind the message. The message is never answered here;
    // cleanup() destroys the window while it is still open.
    QTest::mouseClick(named<QAbstractButton>(window_, "cancel_upgrade"), Qt::LeftButton);
    QCOMPARE(triggered.count(), 0);
}

// Contrasts the two HUDs: the loading tip blocks clicks until it is hidden by a call, the text HUD
// lets them through. The spy adds up over the whole test, so the count goes 0, 1, 2.
void TestUpgradeWindow::loadingTip()
{
    window_->attachCancelAction(cancelAction_.get());
    QSignalSpy triggered(cancelAction_.get(), &QAction::triggered);
    auto *cancel = named<QAbstractButton>(window_, "cancel_upgrade");

    window_->showLoadingTip(VumoWordings::m_cancelling);
    QCOMPARE(hudText(window_), VumoWordings::m_cancelling);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(triggered.count(), 0); // busy: the window waits

    window_->hideLoadingTip();
    QTRY_VERIFY(!visibleHud(window_));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);

    // A text HUD tells without holding the window back, and goes by itself.
    window_->showTextHUD(QStringLiteral("Cannot stop now."));
    QCOMPARE(hudText(window_), QStringLiteral("Cannot stop now."));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(triggered.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleHud(window_), 20000);
}

void TestUpgradeWindow::closeButtonStaysInTheCorner_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("no compositing manager") << false;
    QTest::newRow("compositing manager") << true;
}

void TestUpgradeWindow::closeButtonStaysInTheCorner()
{
    QFETCH(bool, composited);
    // Declared outside the branch so that the announcement lasts until the end of the test; the
    // windows created below must see it.
    std::unique_ptr<CompositorAnnouncement> compositor;
    if (composited) {
        compositor = std::make_unique<CompositorAnnouncement>();
        QVERIFY(compositor->owned());
    }
    const int margin = VumoWindowShadowEffect::toLimitedBlurRadius(16, false);
    // The requested radius of 16 is limited to 8 with a compositing manager and drops to 0 without
    // one, as there is then no shadow to leave room for.
    QCOMPARE(margin, composited ? 8 : 0);
    // The window from init() was built before the compositor was announced, so it is replaced by
    // one built with the margin now in force.
    delete window_;
    showWindow();

    // The 400 x 310 surface sits inside the shadow margin.
    QCOMPARE(window_->size(), QSize(400 + 2 * margin, 310 + 2 * margin));
    QWidget *container = named(window_, "container_close");
    // With a margin of 8 the window is 416 wide and the container starts at 400 + 8 - 30 = 378, so
    // its right edge meets the surface's edge at 408 and not the window's.
    QCOMPARE(container->geometry(), QRect(400 + margin - 30, margin, 30, 30));
    QVERIFY(named(window_, "btn_close")->isVisible());
    const QProgressBar *bar = window_->findChild<QProgressBar *>();
    QCOMPARE(bar->mapTo(window_, QPoint(0, 0)), QPoint(margin + 22, margin + 186 + 20));

    window_->setFixedSize(600, 360);
    QTRY_COMPARE(window_->width(), 600);
    // The corner must follow a resize: x becomes 600 - 8 - 30 = 562 with the shadow margin and 570
    // without.
    QCOMPARE(container->geometry(), QRect(600 - margin - 30, margin, 30, 30));
}

void TestUpgradeWindow::textsFitInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"zh_CN", "zh_TW", "en", "ja", "ko"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// Every text the window can show keeps its whole width or, in a message, its whole height.
void TestUpgradeWindow::textsFitInEveryLanguage()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":locale/brisklet_%1").arg(language)));
    QCoreApplication::installTranslator(&translator);
    // Installing a translator does not change strings already stored, so the wordings are fetched
    // again through it.
    VumoWordings::translate();
    // Puts the wordings back even when a failed check returns early. It is declared after the
    // translator and so destroyed before it, while the pointer is still valid.
    struct Restore {
        QTranslator *translator;
        ~Restore()
        {
            QCoreApplication::removeTranslator(translator);
            VumoWordings::translate();
        }
    } restore{&translator};
    // The window from init() was built with the previous wordings, so a new one is needed to
    // measure the current language.
    delete window_;
    showWindow();

    // 1023 plus 0.9 gigabytes stays just under the step to the next unit and shows as 1023.9 on
    // both sides of the slash.
    window_->onDownloadProgressBytesChanged(kLargestShownBytes, kLargestShownBytes);
    for (int step : {0, 1, 2}) {
        window_->setProcessStep(VumoUpgradeWindow::ProcessStep(step));
        QTRY_VERIFY(stepLabel(window_)->width() >= stepLabel(window_)->sizeHint().width());
        QVERIFY2(sizeLabel(window_)->width() >= sizeLabel(window_)->sizeHint().width(), qPrintable(language));
    }
    const QLabel *finishLabel = named<QLabel>(window_, "tip_finish");
    // The wording is measured directly because the label is still empty: this test never lets the
    // install finish.
    QVERIFY(finishLabel->fontMetrics().horizontalAdvance(VumoWordings::m_upgrade_install_finished_p)
            <= finishLabel->width());
    const QWidget *cancel = named(window_, "cancel_upgrade");
    for (const QString &text : {VumoWordings::m_cancel, VumoWordings::m_confirm})
        QVERIFY2(cancel->fontMetrics().horizontalAdvance(text) + 20 <= cancel->width(), qPrintable(text));

    const QString app = QStringLiteral("TamoVideoConference");
    // The placeholders are filled with sample codes and a long application name, since the fit has
    // to hold for the text as shown, not for the template.
    const QStringList messages{
        VumoWordings::m_upgrade_init_error_p, VumoWordings::m_upgrade_tips_app_is_running_p,
        VumoWordings::m_upgrade_error_request_ugprade_p, VumoWordings::m_upgrade_error_check_upgrade_p.arg(-1),
        VumoWordings::m_upgrade_error_parse_response_json_p, VumoWordings::m_upgrade_version_is_newest_p,
        VumoWordings::m_upgrade_error_download_pkg_error_p.arg(1001),
        VumoWordings::m_upgrade_error_download_pkg_timeout_p,
        QStringLiteral("%1 %2").arg(VumoWordings::m_upgrade_error_disk_size_p, VumoWordings::m_upgrade_error_de_compress_p),
        VumoWordings::m_upgrade_error_rollback_failed_p, VumoWordings::m_upgrade_error_backup_app_p,
        VumoWordings::m_upgrade_error_make_temp_dir_p, VumoWordings::m_upgrade_error_hash_compare_p,
        VumoWordings::m_upgrade_error_pkg_not_exist_p, VumoWordings::m_upgrade_error_chmod_upgrade_app_p,
        VumoWordings::m_upgrade_error_run_app_process_p, VumoWordings::m_upgrade_error_dettach_process_p.arg(-2),
        VumoWordings::m_upgrade_error_chmod_app_p.arg(256), VumoWordings::m_upgrade_error_upgrade_p.arg(503),
        VumoWordings::m_upgrade_tip_ensure_cancel_install.arg(app)};
    const QStringList titles{VumoWordings::m_upgrade_title_ensure_cancel,
                             VumoWordings::m_upgrade_title_ensure_cancel_download,
                             VumoWordings::m_upgrade_title_ensure_cancel_install};
    // Each of the 3 titles is paired with each of the 20 messages, because a title that wraps
    // leaves less height for the text below it.
    for (const QString &title : titles) {
        for (const QString &message : messages) {
            VumoIndicatorWrapper::DialogParam param;
            param.title = title;
            param.styleName = QStringLiteral("upgrade_dialog_common");
            param.closeButton = false;
            // The dialog is a child of the window, but the unique_ptr deletes it at the end of
            // each pass so that the dialogs do not pile up.
            std::unique_ptr<QWidget> dialog(VumoIndicatorWrapper::showDialog(
                window_, message, {VumoWordings::m_cancel, VumoWordings::m_confirm}, nullptr, param));
            // Forces the layout to set the label sizes now; otherwise they would be read before
            // the event loop had applied them.
            dialog->layout()->activate();
            for (const char *name : {"dialog_title", "dialog_text"}) {
                const QLabel *label = named<QLabel>(dialog.get(), name);
                // Compares against the height the wrapped text needs at the width the label really
                // got; anything less would cut off the last lines.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            }
            // A message never hides the window it belongs to.
            QVERIFY2(dialog->height() <= window_->height(), qPrintable(message));
        }
    }
}

// Returns the result of qExec, which is 0 only when no test failed.
int runUpgradeWindowTests(int argc, char **argv)
{
    TestUpgradeWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgradewindow.moc"
