#include "upgrade_gui_app.h"

#include "wordings/VumoWordings.h"

#include <vumo_test/x_session.h>
#include <vumo_upgrade/VumoResource.h>

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <exception>

int runOnUpgradeGui(int argc, char **argv, const std::function<int(int, char **)> &suites)
{
    // The X session must exist before Qt connects to a display.
    try {
        vumo::test::sharedXSession();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "no X session: %s\n", error.what());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Tests close windows on purpose; the run goes on.
    QApplication::setQuitOnLastWindowClosed(false);

    Vumo::Upgrade::VumoResource().init();
    QTranslator translator;
    if (!translator.load(QStringLiteral(":locale/brisklet_en")) || !QCoreApplication::installTranslator(&translator)) {
        std::fprintf(stderr, "the English translation is missing\n");
        return 1;
    }
    VumoWordings::translate();
    return suites(argc, argv);
}
