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

    // Suites whose process state must not be shared run in a process of their own.
    int (*suite)(int, char **) = runControllerTests;
    if (argc > 1 && std::strcmp(argv[1], "--retries") == 0)
        suite = runCheckRetryTests;
    else if (argc > 1 && std::strcmp(argv[1], "--missing-export") == 0)
        suite = runMissingCheckExportTests;
    else if (argc > 1 && std::strcmp(argv[1], "--unreadable") == 0)
        suite = runUnreadableAnswerTests;
    else if (argc > 1 && std::strcmp(argv[1], "--handoff") == 0)
        suite = runInstallHandoffTests;
    if (suite != runControllerTests) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    return runOnUpgradeGui(argc, argv, suite);
}
