#include "screen_grab.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

bool exposed(const QWidget *widget)
{
    return widget->windowHandle() && widget->windowHandle()->isExposed();
}

QList<QWidget *> shownWindows(QWidget *window)
{
    QList<QWidget *> windows{window};
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->isWindow() && child->isVisible())
            windows.append(child);
    return windows;
}

} // namespace

QImage grabFromScreen(QWidget *window)
{
    const QDeadlineTimer deadline(10000);
    const QList<QWidget *> windows = shownWindows(window);
    for (QWidget *shown : windows) {
        while (!exposed(shown) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }
    QCoreApplication::processEvents();
    // Painting now puts the pixels on the server before the read below, which travels on the same
    // connection.
    for (QWidget *shown : windows)
        shown->repaint();
    QScreen *screen = window->screen();
    const QRect area = window->frameGeometry();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}
