#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"

#include "VumoAppName.h"
#include "VumoLog.h"
#include "controller/VumoBundleWriteAccess.h"
#include "controller/VumoPackageFolder.h"
#include "controller/VumoUpdateType.h"
#include "installer/VumoProcessKiller.h"
#include "installer/VumoUpgradeInstaller.h"
#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoHttpDownloader.h>
#include <vumo_upgrade/VumoOwnThread.h>
#include <vumo_upgrade/VumoUrlForLog.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QStyle>

VumoUpgradeControllerPrivate::VumoUpgradeControllerPrivate(VumoUpgradeController *q)
    : cancelAction(new QAction(VumoWordings::m_cancel, q)),
      finishAction(new QAction(VumoWordings::m_confirm, q)),
      q_ptr(q)
{
    connect(cancelAction, &QAction::triggered, this, &VumoUpgradeControllerPrivate::onCancelTriggered);
    connect(finishAction, &QAction::triggered, this, &VumoUpgradeControllerPrivate::onFinishTriggered);
    connect(this, &VumoUpgradeControllerPrivate::checkAppRunningFinished, this,
            &VumoUpgradeControllerPrivate::onCheckAppRunningFinished);
}

VumoUpgradeControllerPrivate::~VumoUpgradeControllerPrivate() { uninitialize(); }

void VumoUpgradeControllerPrivate::uninitialize()
{
    regAppDCCheckUpdateCallback(false);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (downloader)
        downloader->pause();
}

QString VumoUpgradeControllerPrivate::appDCLibName() { return QString::fromLatin1(libName()); }

void VumoUpgradeControllerPrivate::buildMainView()
{
    if (window)
        return;
    window = new VumoUpgradeWindow(Vumo::Upgrade::VumoWindow::Flags(windowFlags), nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->attachCancelAction(cancelAction);
    window->attachFinishAction(finishAction);
    window->setWebsite(website);
    // The window may outlive the controller.
    window->setCloseGuard([self = QPointer<VumoUpgradeControllerPrivate>(this)] {
        return self && self->holdCloseUntilResult(false);
    });
    connect(window, &QObject::destroyed, this, [this] { window = nullptr; });
}

void VumoUpgradeControllerPrivate::showMainView()
{
    buildMainView();
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        window->setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), primary->availableGeometry()));
    }
    window->show();
}

void VumoUpgradeControllerPrivate::showFatal(const QString &text, bool openWebsite)
{
    if (window)
        window->showFatal(text, openWebsite);
}

void VumoUpgradeControllerPrivate::tryCheckAppIsRunning()
{
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    checkAppTimer.setInterval(1000);
    connect(&checkAppTimer, &QTimer::timeout, this, &VumoUpgradeControllerPrivate::onCheckAppIsRunningRequest);
    checkAppTimer.start();
}

void VumoUpgradeControllerPrivate::onCheckAppIsRunningRequest()
{
    VUMO_LOG(VumoLogModule::Upgrade, "count:%d", appCheckCount);
    const int count = appCheckCount;
    const bool running = count >= 6;
    checkAppTimer.stop();
    if (count > 5) {
        emit checkAppRunningFinished(running);
        return;
    }
    ++appCheckCount;
    VumoProcessKiller::killThen(this, QStringList{kVumoAppName} + request.processesShouldKill,
                                [this, running] { emit checkAppRunningFinished(running); });
}

void VumoUpgradeControllerPrivate::onCheckAppRunningFinished(bool running)
{
    VUMO_LOG(VumoLogModule::Upgrade, "is running:%s", vumoBoolText(running));
    if (running) {
        VUMO_LOG(VumoLogModule::Upgrade, "app process is running.");
        showFatal(VumoWordings::m_upgrade_tips_app_is_running_p, false);
        return;
    }

    packageDirPath = QDir::toNativeSeparators(QDir(request.standardTempPath).absolutePath() + QDir::separator()
                                              + QStringLiteral("%1UpdPkg").arg(kVumoAppName));
    if (!preparePackageFolder())
        return;
    if (!requestCheckUpgrade())
        showFatal(VumoWordings::m_upgrade_error_request_ugprade_p, true);
}

bool VumoUpgradeControllerPrivate::bundleCanTakeAnswer()
{
    Vumo::Upgrade::VumoOnlineVersionReader answer;
    if (request.responseJson.isEmpty() || !answer.parse(request.responseJson.toUtf8())
        || answer.localVersion() >= answer.targetVersion() || answer.updateType() != VumoUpdateType::Incremental)
        return true;
    return !refuseUnwritableBundle();
}

bool VumoUpgradeControllerPrivate::refuseUnwritableBundle()
{
    const QString unwritable = VumoBundleWriteAccess::firstUnwritableFolder(request.installedAppDirPath);
    if (unwritable.isEmpty())
        return false;
    VUMO_LOG(VumoLogModule::Upgrade, "app folder is not writable, nothing is installed: %s", VUMO_UTF8(unwritable));
    showFatal(
        VumoWordings::m_upgrade_error_app_not_writable_p.arg(QDir::toNativeSeparators(request.installedAppDirPath)),
        false);
    return true;
}

bool VumoUpgradeControllerPrivate::preparePackageFolder()
{
    if (QFileInfo::exists(packageDirPath))
        VUMO_LOG(VumoLogModule::Upgrade, "remove recursively package path: %s", VUMO_UTF8(packageDirPath));
    const QString refusal = VumoPackageFolder::prepare(packageDirPath);
    if (refusal.isEmpty())
        return true;
    VUMO_LOG(VumoLogModule::Upgrade, "package folder refused, nothing is downloaded: %s", VUMO_UTF8(refusal));
    showFatal(QStringLiteral("%1\n%2").arg(VumoWordings::m_upgrade_error_make_temp_dir_p, packageDirPath), false);
    return false;
}

VumoUpgradeController::VumoUpgradeController(QObject *parent)
    : QObject(parent), d(new VumoUpgradeControllerPrivate(this))
{
    connect(d.data(), &VumoUpgradeControllerPrivate::upgradeCheckFinished, d.data(),
            &VumoUpgradeControllerPrivate::onAppDCCheckUpdateFinish, Qt::QueuedConnection);
}

VumoUpgradeController::~VumoUpgradeController() = default;

void VumoUpgradeController::setRequest(const VumoUpgradeRequest &request)
{
    setCaller(request.caller);
    setSdkVersion(request.sdkVersion);
    setEngineVersion(request.engineVersion);
    setInstalledApplicationDirPath(request.installedAppDirPath);
    setWebsite(request.downloadPage());
    setAppResponseJson(request.responseJson);
    setProcessesShouldKill(request.processesShouldKill);
    setStandardTempLocation(request.standardTempPath);
}

void VumoUpgradeController::setCaller(const QString &caller)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(caller));
    d->request.caller = caller;
}

void VumoUpgradeController::setSdkVersion(const QString &version)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(version));
    d->request.sdkVersion = version;
}

void VumoUpgradeController::setEngineVersion(const QString &version)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(version));
    d->request.engineVersion = version;
}

void VumoUpgradeController::setInstalledApplicationDirPath(const QString &path)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(path));
    d->request.installedAppDirPath = path;
}

void VumoUpgradeController::setAppResponseJson(const QString &json)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(Vumo::Upgrade::textForLog(json)));
    d->request.responseJson = json;
}

void VumoUpgradeController::setStandardTempLocation(const QString &path)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "%s", VUMO_UTF8(path));
    d->request.standardTempPath = path;
}

void VumoUpgradeController::setProcessesShouldKill(const QStringList &names)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "process:%s", VUMO_UTF8(names.join(QStringLiteral(","))));
    d->request.processesShouldKill = names;
}

void VumoUpgradeController::setWebsite(const QString &website)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    d->website = website;
    if (d->window)
        d->window->setWebsite(website);
}

bool VumoUpgradeController::startUpgrade()
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    d->showMainView();
    if (!d->regAppDCCheckUpdateCallback(true)) {
        d->showFatal(QStringLiteral("error_library_load_failed"), true);
        return true;
    }
    if (!d->bundleCanTakeAnswer())
        return true;
    d->window->setProcessStep(VumoUpgradeWindow::CheckStep);
    d->tryCheckAppIsRunning();
    return true;
}

void VumoUpgradeController::requestQuit()
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    if (!d->holdCloseUntilResult(true))
        QCoreApplication::quit();
}

void VumoUpgradeController::prepareWindow()
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->buildMainView();
    // The native window too: what show() would otherwise make first.
    d->window->winId();
}

void VumoUpgradeController::fatalShow(const QString &text)
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::Upgrade, "entry");
    d->showMainView();
    d->showFatal(text, true);
}
