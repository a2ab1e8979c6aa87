// Child mode of the test binary: builds the application object from a command line and prints what
// it made of it. One process per command line, because a process holds one application object.
#include "entry_child.h"

#include "VumoAppAttributes.h"
#include "VumoUpgradeEntry.h"
#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int runEntryChild(int argc, char **argv)
{
    initAppAttribute();
    VumoUpgradeEntry entry(argc, argv);
    settleStartupEnvironment();
    applyScaleFactor(entry);

    const QString firstFolder = entry.appFolder();
    entry.request.standardAppDataPath = QStringLiteral("/somewhere/else/AppData");
    const QString secondFolder = entry.appFolder();
    entry.start();
    const VumoUpgradeControllerPrivate &controller = *entry.controller->d;

    QJsonObject result;
    result[QStringLiteral("caller")] = controller.request.caller;
    result[QStringLiteral("sdk_version")] = controller.request.sdkVersion;
    result[QStringLiteral("engine_version")] = controller.request.engineVersion;
    result[QStringLiteral("app_dir_path")] = controller.request.installedAppDirPath;
    result[QStringLiteral("website")] = controller.website;
    result[QStringLiteral("response_json")] = controller.request.responseJson;
    result[QStringLiteral("temp_path")] = controller.request.standardTempPath;
    result[QStringLiteral("processes")] = QJsonArray::fromStringList(controller.request.processesShouldKill);
    result[QStringLiteral("app_folder_first")] = firstFolder;
    result[QStringLiteral("app_folder_second")] = secondFolder;
    result[QStringLiteral("scale_factor")] = entry.property("scale_factor").toString();
    result[QStringLiteral("gl_integration_variable")] = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")
        ? qEnvironmentVariable("QT_XCB_GL_INTEGRATION")
        : QStringLiteral("(unset)");
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
