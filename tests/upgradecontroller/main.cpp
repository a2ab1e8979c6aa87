#include "test_suites.h"
#include "upgrade_gui_app.h"

#include <QByteArray>

#include <cstring>

int main(int argc, char **argv)
{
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
    return runOnUpgradeGui(argc, argv, retries ? runCheckRetryTests : runControllerTests);
}
