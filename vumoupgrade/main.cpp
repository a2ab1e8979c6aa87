#include "VumoAppAttributes.h"
#include "VumoUpgradeEntry.h"

int main(int argc, char **argv)
{
    initAppAttribute();
    int exitCode = 0;
    {
        VumoUpgradeEntry app(argc, argv);
        settleStartupEnvironment();
        applyScaleFactor(app);
        if (app.initialize() && app.start()) {
            exitCode = app.exec();
            app.uninitialize();
        }
    }
    return exitCode;
}
