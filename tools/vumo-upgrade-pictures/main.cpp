// vumo-upgrade-pictures OUTPUT_FOLDER [LANGUAGE ...]
//
// Shows the upgrade window in each of its states on the X server of $DISPLAY and writes what the
// screen shows to OUTPUT_FOLDER/<language>/<state>.png. Languages default to en and zh_CN; any of
// zh_CN, zh_TW, en, ja, ko may be given.
#include "picture_scenes.h"
#include "screen_grab.h"

#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoResource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTranslator>

#include <cstdio>

namespace {

const VumoUpgradeWindow::Flags kControllerFlags(62);

bool renderLanguage(const QString &language, const QDir &output)
{
    QTranslator translator;
    if (!translator.load(QStringLiteral(":locale/brisklet_%1").arg(language))) {
        std::fprintf(stderr, "no translation for %s\n", qPrintable(language));
        return false;
    }
    QCoreApplication::installTranslator(&translator);
    VumoWordings::translate();

    const QString folder = output.filePath(language);
    QDir().mkpath(folder);
    bool ok = true;
    for (const PictureScene &scene : pictureScenes()) {
        // The controller's two actions, as it attaches them.
        QAction cancel(VumoWordings::m_cancel);
        QAction finish(VumoWordings::m_confirm);
        auto *window = new VumoUpgradeWindow(kControllerFlags, nullptr);
        window->attachCancelAction(&cancel);
        window->attachFinishAction(&finish);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window->move(screen.center() - window->rect().center());
        window->show();
        scene.apply(*window);

        const QImage picture = grabFromScreen(window);
        const QString path = QDir(folder).filePath(scene.name + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        delete window;
    }
    QCoreApplication::removeTranslator(&translator);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "usage: DISPLAY=:N %s OUTPUT_FOLDER [LANGUAGE ...]\n", argv[0]);
        return 2;
    }
    // Pictures of the X11 window as users get it, never an off-screen rendering.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // The font the updater's start-up gives the whole application.
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(16);
    QApplication::setFont(font);
    Vumo::Upgrade::VumoResource().init();

    const QDir output(QString::fromLocal8Bit(argv[1]));
    QStringList languages;
    for (int i = 2; i < argc; ++i)
        languages << QString::fromLocal8Bit(argv[i]);
    if (languages.isEmpty())
        languages = QStringList{QStringLiteral("en"), QStringLiteral("zh_CN")};

    bool ok = true;
    for (const QString &language : languages)
        ok = renderLanguage(language, output) && ok;
    return ok ? 0 : 1;
}
