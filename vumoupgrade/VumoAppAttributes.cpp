#include "VumoAppAttributes.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QtGlobal>
#include <QScreen>

namespace {

const char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";
bool glIntegrationTurnedOff = false;
QtMessageHandler previousMessageHandler = nullptr;

// A poll time-out of -1 turns the bearer polling off by making Qt refuse to start its timer, which Qt
// reports as a warning on the first download; that one expected line is dropped, every other passes.
void dropRefusedPollTimer(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("QObject::startTimer: Timers cannot have negative intervals"))
        return;
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace

void initAppAttribute()
{
    // Qt's network-bearer polling wakes the process for nothing during a download.
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    previousMessageHandler = qInstallMessageHandler(dropRefusedPollTimer);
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
