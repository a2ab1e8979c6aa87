#include "VumoAppAttributes.h"

#include <QApplication>
#include <QScreen>

void initAppAttribute()
{
    // Qt's network-bearer polling wakes the process for nothing during a download.
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void applyScaleFactor(QApplication &app)
{
    QString factor;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        factor = QString::number(screen->devicePixelRatio() * 100, 'g', 6);
    if (factor.isEmpty())
        factor = app.devicePixelRatio() <= 1 ? QStringLiteral("100") : QStringLiteral("200");
    app.setProperty("scale_factor", factor);
}
