#include "test_suites.h"
#include "widget_probe.h"
#include "x_requests.h"

#include <vumo_upgrade/VumoIndicatorWrapper.h>
#include <vumo_upgrade/VumoThemer.h>
#include <vumo_upgrade/VumoTitleBar.h>
#include <vumo_upgrade/VumoToolButton.h>
#include <vumo_upgrade/VumoWindow.h>
#include <vumo_upgrade/VumoWindowShadowEffect.h>

#include <QAction>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace windowtest;
using namespace Vumo::Upgrade;

namespace {

// A shown window of the library with nothing in it but its content widget.
std::unique_ptr<VumoWindow> shownWindow(VumoWindow::Flags flags, const QSize &size,
                                        VumoWindow::AspectRatioFlag ratio = VumoWindow::FreeAspectRatio)
{
    auto window = std::make_unique<VumoWindow>(QStringLiteral("test_window"), flags, nullptr, ratio);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(size);
    window->move(200, 150);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

struct DialogAnswer
{
    int calls = 0;
    QString buttonText;
    bool withButton = false;
};

} // namespace

class TestLibraryWidgets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void windowFlags_data();
    void windowFlags();
    void ownerDeletesTheWindow();
    void keepAspectRatio_data();
    void keepAspectRatio();
    void dragMovesTheWindow_data();
    void dragMovesTheWindow();
    void toolButtonFollowsItsAction();
    void dialogAnswersOnce_data();
    void dialogAnswersOnce();
    void persistentTextHudStays();
    void limitedBlurRadius_data();
    void limitedBlurRadius();
    void shadowSurroundsTheSurface_data();
    void shadowSurroundsTheSurface();
    void themeHasWhatTheWindowsUse();
};

void TestLibraryWidgets::cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void TestLibraryWidgets::windowFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<bool>("toolWindow");
    QTest::addColumn<QString>("titleButtons"); // c close, n minimise, x maximise; "-" no title bar
    QTest::newRow("updater window (62)") << 62 << true << false << "cn";
    QTest::newRow("nothing") << 0 << false << true << "-";
    QTest::newRow("bare title bar") << 0x02 << false << true << "";
    QTest::newRow("maximise only") << (0x02 | 0x01) << false << true << "x";
    QTest::newRow("buttons without a title bar") << (0x04 | 0x08 | 0x20) << false << false << "-";
}

void TestLibraryWidgets::windowFlags()
{
    QFETCH(int, flags);
    QFETCH(bool, deleteOnClose);
    QFETCH(bool, toolWindow);
    QFETCH(QString, titleButtons);
    VumoWindow window(QStringLiteral("test_window"), VumoWindow::Flags(flags));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.testAttribute(Qt::WA_DeleteOnClose), deleteOnClose);
    QCOMPARE((window.windowFlags() & Qt::WindowType_Mask) == Qt::Tool, toolWindow);
    QVERIFY(window.centralWidget());
    VumoTitleBar *bar = window.titleBar();
    QCOMPARE(bar == nullptr, titleButtons == QLatin1String("-"));
    if (!bar)
        return;
    QCOMPARE(bar->closeButton() != nullptr, titleButtons.contains(QLatin1Char('c')));
    QCOMPARE(bar->minimizeButton() != nullptr, titleButtons.contains(QLatin1Char('n')));
    QCOMPARE(bar->maximizeButton() != nullptr, titleButtons.contains(QLatin1Char('x')));
}

void TestLibraryWidgets::ownerDeletesTheWindow()
{
    auto owner = std::make_unique<QObject>();
    QPointer<VumoWindow> owned = new VumoWindow(QStringLiteral("test_window"), VumoWindow::Flags(62), owner.get());
    QVERIFY(!owned->parentWidget());
    owner.reset();
    QVERIFY(owned.isNull());

    QWidget host;
    VumoWindow child(QStringLiteral("test_window"), VumoWindow::Flags(62), &host);
    QCOMPARE(child.parentWidget(), &host);
    QVERIFY(child.isWindow());
}

void TestLibraryWidgets::keepAspectRatio_data()
{
    QTest::addColumn<int>("ratioFlag");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("free") << int(VumoWindow::FreeAspectRatio) << QSize(600, 200) << QSize(600, 200);
    QTest::newRow("keep, wider") << int(VumoWindow::KeepAspectRatio) << QSize(600, 200) << QSize(600, 450);
    QTest::newRow("keep, taller") << int(VumoWindow::KeepAspectRatio) << QSize(400, 450) << QSize(600, 450);
}

void TestLibraryWidgets::keepAspectRatio()
{
    QFETCH(int, ratioFlag);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    auto window = shownWindow(VumoWindow::Flags(0x20), QSize(400, 300), VumoWindow::AspectRatioFlag(ratioFlag));
    QVERIFY(window);
    QTRY_COMPARE(window->size(), QSize(400, 300));
    window->resize(requested);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), expected, 15000);
}

void TestLibraryWidgets::dragMovesTheWindow_data()
{
    QTest::addColumn<bool>("dragable");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPoint>("expectedMove");
    QTest::newRow("free") << true << QRect() << QPoint(120, 80);
    QTest::newRow("kept inside bounds") << true << QRect(150, 100, 370, 300) << QPoint(20, 50);
    QTest::newRow("not dragable") << false << QRect() << QPoint(0, 0);
}

void TestLibraryWidgets::dragMovesTheWindow()
{
    QFETCH(bool, dragable);
    QFETCH(QRect, bounds);
    QFETCH(QPoint, expectedMove);
    auto window = shownWindow(VumoWindow::Flags(0x20), QSize(300, 200));
    QVERIFY(window);
    window->setDragable(dragable);
    window->setBoundingRect(bounds);
    QTRY_COMPARE(window->pos(), QPoint(200, 150));

    QWindow *handle = window->windowHandle();
    const QPoint grab(60, 40);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(handle, grab + QPoint(120, 80));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grab);
    QTRY_COMPARE_WITH_TIMEOUT(window->pos(), QPoint(200, 150) + expectedMove, 15000);
}

void TestLibraryWidgets::toolButtonFollowsItsAction()
{
    auto window = shownWindow(VumoWindow::Flags(0x20), QSize(300, 200));
    QVERIFY(window);
    auto *button = new VumoToolButton(QString(), window->centralWidget());
    button->setGeometry(20, 20, 120, 32);
    button->show();
    QAction action(QStringLiteral("Go"));
    action.setEnabled(false);
    button->attachAction(&action, window.get());
    QVERIFY(window->actions().contains(&action));
    QCOMPARE(button->defaultAction(), &action);
    QCOMPARE(button->text(), QStringLiteral("Go"));
    QVERIFY(!button->isEnabled());

    // A visibility change of the action moves the button; other changes leave it where it is.
    button->hide();
    action.setEnabled(true);
    action.setText(QStringLiteral("Go on"));
    QVERIFY(button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Go on"));
    action.setVisible(false);
    action.setVisible(true);
    QVERIFY(button->isVisible());

    QSignalSpy triggered(&action, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
}

void TestLibraryWidgets::dialogAnswersOnce_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("buttonText"); // empty: answered without a button
    QTest::newRow("first button") << "click Later" << true << true << "Later";
    QTest::newRow("last button") << "click Now" << false << true << "Now";
    QTest::newRow("close button") << "close button" << true << true << QString();
    QTest::newRow("return takes the main button") << "return" << false << true << "Now";
    QTest::newRow("escape") << "escape" << true << true << QString();
    QTest::newRow("escape, no close button") << "escape" << false << false << QString();
    QTest::newRow("window manager, no close button") << "window manager" << false << false << QString();
    QTest::newRow("window manager") << "window manager" << true << true << QString();
}

void TestLibraryWidgets::dialogAnswersOnce()
{
    QFETCH(QString, gesture);
    QFETCH(bool, closeButton);
    QFETCH(bool, answers);
    QFETCH(QString, buttonText);
    auto window = shownWindow(VumoWindow::Flags(0x20), QSize(420, 320));
    QVERIFY(window);
    DialogAnswer answer;
    VumoIndicatorWrapper::DialogParam param;
    param.closeButton = closeButton;
    QPointer<QWidget> dialog = VumoIndicatorWrapper::showDialog(
        window.get(), QStringLiteral("Update now?"), {QStringLiteral("Later"), QStringLiteral("Now")},
        [&answer](QAbstractButton *button, bool) {
            ++answer.calls;
            answer.withButton = button != nullptr;
            answer.buttonText = button ? button->text() : QString();
        },
        param);
    QVERIFY(dialog && !dialog->isVisible());
    dialog->move(260, 200);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->findChildren<QAbstractButton *>(QStringLiteral("dialog_button")).last()->property("primary"),
             QVariant(true));

    if (gesture.startsWith(QLatin1String("click ")))
        QTest::mouseClick(dialogButton(dialog, gesture.mid(6)), Qt::LeftButton);
    else if (gesture == QLatin1String("close button"))
        QTest::mouseClick(named<QAbstractButton>(dialog, "dialog_close"), Qt::LeftButton);
    else if (gesture == QLatin1String("escape"))
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
    else if (gesture == QLatin1String("return"))
        QTest::keyClick(dialog.data(), Qt::Key_Return);
    else
        requestWindowManagerClose(uint32_t(dialog->winId()));

    if (!answers) {
        // Nothing may come; give the window manager's request time to arrive before looking.
        QTest::qWait(500);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(answer.calls, 0);
        delete dialog;
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 15000);
    QCOMPARE(answer.calls, 1);
    QCOMPARE(answer.withButton, !buttonText.isEmpty());
    QCOMPARE(answer.buttonText, buttonText);
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("vumo_scrim")));
}

void TestLibraryWidgets::persistentTextHudStays()
{
    auto window = shownWindow(VumoWindow::Flags(0x20), QSize(300, 200));
    QVERIFY(window);
    VumoIndicatorWrapper::showTextHUD(window.get(), QStringLiteral("Saved"), QPoint(0, 40), true);
    QWidget *hud = visibleHud(window.get());
    QVERIFY(hud);
    const QWidget *card = named(hud, "hud_card");
    QCOMPARE(card->geometry().center(), window->rect().center() + QPoint(0, 40));
    // Well past the time a transient HUD stays.
    QTest::qWait(3000);
    QCOMPARE(hudText(window.get()), QStringLiteral("Saved"));
    VumoIndicatorWrapper::showProgressHUD(window.get(), QStringLiteral("Working"), QStringLiteral("1 of 3"));
    QCOMPARE(hudText(window.get()), QStringLiteral("Working"));
    const QList<QWidget *> huds = window->findChildren<QWidget *>(QStringLiteral("vumo_hud"));
    QCOMPARE(std::count_if(huds.begin(), huds.end(), [](QWidget *hud) { return hud->isVisible(); }), 1);
    VumoIndicatorWrapper::hideHUD(window.get());
    QVERIFY(!visibleHud(window.get()));
}

void TestLibraryWidgets::limitedBlurRadius_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addColumn<int>("radius");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("margin");
    QTest::newRow("window, limited") << true << 16 << false << 8;
    QTest::newRow("popup, limited") << true << 24 << true << 16;
    QTest::newRow("small radius stays") << true << 5 << false << 5;
    QTest::newRow("no radius") << true << 0 << true << 0;
    QTest::newRow("negative radius") << true << -3 << false << 0;
    QTest::newRow("no compositing manager") << false << 16 << true << 0;
}

void TestLibraryWidgets::limitedBlurRadius()
{
    QFETCH(bool, composited);
    QFETCH(int, radius);
    QFETCH(bool, popup);
    QFETCH(int, margin);
    std::unique_ptr<CompositorAnnouncement> compositor;
    if (composited)
        compositor = std::make_unique<CompositorAnnouncement>();
    QCOMPARE(VumoWindowShadowEffect::toLimitedBlurRadius(radius, popup), margin);
}

void TestLibraryWidgets::shadowSurroundsTheSurface_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("composited") << true;
    QTest::newRow("not composited") << false;
}

void TestLibraryWidgets::shadowSurroundsTheSurface()
{
    QFETCH(bool, composited);
    std::unique_ptr<CompositorAnnouncement> compositor;
    if (composited)
        compositor = std::make_unique<CompositorAnnouncement>();
    VumoWindow window(QStringLiteral("test_window"), VumoWindow::Flags(0x20));
    window.setFixedSize(200, 120);
    auto *effect = new VumoWindowShadowEffect(&window, 16, false, false);
    const int margin = effect->margin();
    QCOMPARE(margin, composited ? 8 : 0);
    QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), composited);

    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window.render(&image);
    const QColor surface = window.palette().color(QPalette::Window);
    QCOMPARE(image.pixelColor(100, 60), surface);
    if (!composited) {
        QCOMPARE(qAlpha(image.pixel(0, 60)), 255); // the surface reaches the edge
        return;
    }
    // Transparent at the outer edge, denser towards the surface, the surface itself opaque.
    const int outer = qAlpha(image.pixel(0, 60));
    const int inner = qAlpha(image.pixel(margin - 2, 60));
    QVERIFY2(outer < inner && inner < 255, qPrintable(QStringLiteral("%1 %2").arg(outer).arg(inner)));
    QCOMPARE(qAlpha(image.pixel(margin + 1, 60)), 255);
}

void TestLibraryWidgets::themeHasWhatTheWindowsUse()
{
    const VumoThemer *themer = VumoThemer::instance();
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled}) {
        QCOMPARE(themer->truncateIcon(QStringLiteral("small_close"), mode, 255).size(), QSize(30, 30));
        QCOMPARE(themer->truncateIcon(QStringLiteral("title_close"), mode, 255).size(), QSize(30, 30));
    }
    QCOMPARE(themer->truncateIcon(QStringLiteral("upgrading_bg"), QIcon::Normal, 255).size(), QSize(400, 186));
    QVERIFY(themer->truncateIcon(QStringLiteral("no_such_image"), QIcon::Normal, 255).isNull());

    // Opacity scales every pixel's alpha.
    const QImage opaque = themer->truncateIcon(QStringLiteral("upgrading_bg"), QIcon::Normal, 255).toImage();
    const QImage half = themer->truncateIcon(QStringLiteral("upgrading_bg"), QIcon::Normal, 128).toImage();
    QCOMPARE(qAlpha(opaque.pixel(10, 10)), 255);
    QVERIFY(qAbs(qAlpha(half.pixel(10, 10)) - 128) <= 1);

    for (const char *sheet : {"vumo_upgrade", "dialog_room", "upgrade_dialog_common", "vumo_hud", "title_bar"})
        QVERIFY2(!themer->styleSheet(QString::fromLatin1(sheet)).isEmpty(), sheet);
    QVERIFY(themer->styleSheet(QStringLiteral("no_such_window")).isEmpty());
}

int runLibraryWidgetTests(int argc, char **argv)
{
    TestLibraryWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_librarywidgets.moc"
