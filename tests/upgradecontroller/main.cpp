#include "test_suites.h"

#include "wordings/VumoWordings.h"

#include <vumo_test/x_session.h>
#include <vumo_upgrade/VumoResource.h>

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char **argv)
{
    try {
        vumo::test::sharedXSession();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "no X session: %s\n", error.what());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Short waits: one retry "second" is 20 ms, a silent download gives up after 1.5 s.
    qputenv("VUMO_UPGRADE_RETRY_UNIT_MS", "20");
    qputenv("VUMO_UPGRADE_DOWNLOAD_TIMEOUT_MS", "1500");
    qputenv("VUMO_UPGRADE_OS_VERSION", "10.14");

    const bool retries = argc > 1 && std::strcmp(argv[1], "--retries") == 0;
    if (retries) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Vumo::Upgrade::VumoResource().init();
    QTranslator translator;
    if (!translator.load(QStringLiteral(":locale/brisklet_en")) || !QCoreApplication::installTranslator(&translator))
        return 1;
    VumoWordings::translate();
    return retries ? runCheckRetryTests(argc, argv) : runControllerTests(argc, argv);
}
