#include "test_suites.h"
#include "upgrade_gui_app.h"

int main(int argc, char **argv)
{
    return runOnUpgradeGui(argc, argv, [](int count, char **arguments) {
        return runUpgradeWindowTests(count, arguments) + runLibraryWidgetTests(count, arguments) +
               runPictureToolTests(count, arguments);
    });
}
