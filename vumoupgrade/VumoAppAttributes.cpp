#include "VumoAppAttributes.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QScreen>

namespace {

const char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";
bool glIntegrationTurnedOff = false;

} // namespace

void initAppAttribute()
{
    // Qt's network-bearer polling wakes the process for nothing during a download.
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    // The updater draws with the raster engine only; otherwise Qt's X11 platform loads its OpenGL
    // integration and the system's GL libraries for the first window, a good part of the start-up.
    if (!qEnvironmentVariableIsSet(kGlIntegrationVariable)) {
        qputenv(kGlIntegrationVariable, "none");
        glIntegrationTurnedOff = true;
    }
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void settleStartupEnvironment()
{
    if (!glIntegrationTurnedOff)
        return;
    // The question makes the platform choose its OpenGL integration now, from the variable, which
    // may then go: the client the updater relaunches must not inherit it.
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(kGlIntegrationVariable);
    glIntegrationTurnedOff = false;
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
