#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"

#include "VumoLog.h"

VumoUpgradeControllerPrivate::VumoUpgradeControllerPrivate(VumoUpgradeController *q) : q_ptr(q) {}

VumoUpgradeControllerPrivate::~VumoUpgradeControllerPrivate() = default;

QString VumoUpgradeControllerPrivate::appDCLibName() { return QString::fromLatin1(libName()); }

VumoUpgradeController::VumoUpgradeController(QObject *parent)
    : QObject(parent), d(new VumoUpgradeControllerPrivate(this))
{
}

VumoUpgradeController::~VumoUpgradeController() = default;

void VumoUpgradeController::setCaller(const QString &caller)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(caller));
    d->callerName = caller;
}

void VumoUpgradeController::setSdkVersion(const QString &version)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(version));
    d->sdkVersion = version;
}

void VumoUpgradeController::setEngineVersion(const QString &version)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(version));
    d->engineVersion = version;
}

void VumoUpgradeController::setInstalledApplicationDirPath(const QString &path)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(path));
    d->installedAppDirPath = path;
}

void VumoUpgradeController::setAppResponseJson(const QString &json)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(json));
    d->appResponseJson = json;
}

void VumoUpgradeController::setStandardTempLocation(const QString &path)
{
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(path));
    d->standardTempPath = path;
}

void VumoUpgradeController::setProcessesShouldKill(const QStringList &names)
{
    VUMO_LOG(VumoLogModule::Upgrade, "process:%s", VUMO_UTF8(names.join(QStringLiteral(","))));
    d->processesShouldKill = names;
}

void VumoUpgradeController::setWebsite(const QString &website)
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    d->website = website;
}

// The upgrade stages (window, closing the client, check, download, install) are not built yet:
// start-up reaches this point and the run waits here.
bool VumoUpgradeController::startUpgrade()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    return true;
}

void VumoUpgradeController::fatalShow(const QString &text)
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    Q_UNUSED(text);
}
