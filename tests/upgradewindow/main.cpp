#include "test_suites.h"

#include "wordings/VumoWordings.h"

#include <vumo_test/x_session.h>
#include <vumo_upgrade/VumoResource.h>

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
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

    // Texts as the updater shows them in English.
    Vumo::Upgrade::VumoResource().init();
    QTranslator translator;
    if (!translator.load(QStringLiteral(":locale/brisklet_en")) || !QCoreApplication::installTranslator(&translator)) {
        std::fprintf(stderr, "the English translation is missing\n");
        return 1;
    }
    VumoWordings::translate();

    int failures = runUpgradeWindowTests(argc, argv);
    failures += runLibraryWidgetTests(argc, argv);
    failures += runPictureToolTests(argc, argv);
    return failures;
}
