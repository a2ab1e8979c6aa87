#pragma once

#include "controller/VumoUpgradeRequest.h"

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class VumoUpgradeController;
class VumoUpgradeInstaller;
class VumoUpgradeWindow;

namespace Vumo {
namespace Upgrade {
class VumoHttpDownloader;
}
}

// Lives on the GUI thread, and so does everything it holds.
class VumoUpgradeControllerPrivate : public QObject
{
    Q_OBJECT
public:
    explicit VumoUpgradeControllerPrivate(VumoUpgradeController *q);
    ~VumoUpgradeControllerPrivate() override;

    static QString appDCLibName();
    static void vumo_appdc_update_check_callback(unsigned int seq, int code, const char *json, void *user);

    void showMainView();
    void buildMainView();
    void showFatal(const QString &text, bool openWebsite);
    void tryCheckAppIsRunning();
    // False (with the message shown) when the client's answer names an update in place and a folder
    // of the bundle cannot be written: the client is then not closed.
    bool bundleCanTakeAnswer();
    // True (with the message shown and the folder logged) when a folder of the bundle cannot be written.
    bool refuseUnwritableBundle();
    // False (with the message shown) when the package folder is not ours alone.
    bool preparePackageFolder();

    // Update check
    bool regAppDCCheckUpdateCallback(bool reg);
    bool requestCheckUpgrade();
    bool retryRequestCheckUpgrade();

    // Download
    void startDownload();
    bool isLocalPackageExist() const;
    QString localPackagePath() const;
    QString getPackageName() const;
    void detachDownloader();
    void haltDownloader();

    // Installation
    void installPackage();
    void enableControl(bool on);
    void onCancelConfirmed();
    // During an installation: aborts it when it can be cancelled and closes the window after the
    // result; otherwise shows why not, still closing after the result when asked to. True then; false
    // outside an installation.
    bool holdCloseUntilResult(bool exitEvenIfNotCancellable);
    void closeWindowOrQuit();
    void relaunchClient();
    void uninitialize();

signals:
    void checkAppRunningFinished(bool running);
    void upgradeCheckFinished(int code, QString json);

public slots:
    void onCancelTriggered(bool);
    void onFinishTriggered(bool);
    void onCheckAppRunningFinished(bool running);
    void onCheckAppIsRunningRequest();
    void onDownloadError(int code);
    void onDownloadWriteFileError();
    void onDownloadDiskIsFull();
    void onDownloadTimeout();
    void onDownloadFinished();
    void onInstallBegin();
    void onInstallFinished(int code, int subCode);
    void onAppDCCheckUpdateFinish(int code, QString json);

public:
    int windowFlags = 62;
    VumoUpgradeWindow *window = nullptr;
    QAction *cancelAction;
    QAction *finishAction;
    int appCheckCount = 0;
    QTimer checkAppTimer;
    VumoUpgradeInstaller *installer = nullptr;
    // From installBegin to installFinished.
    bool installRunning = false;
    // From the installer's install() to its installFinished.
    bool resultPending = false;
    bool closeAfterResult = false;
    // An optional update's cancel was confirmed while the installer was aborting: the client is
    // started once, by the result.
    bool relaunchDueAfterCancel = false;
    Vumo::Upgrade::VumoOnlineVersionReader versionReader;
    QString packageDirPath;
    int downloadRetryCount = 0;
    Vumo::Upgrade::VumoHttpDownloader *downloader = nullptr;
    // Filled by the facade's setters. The client's answer is consumed by the first check; the process
    // list gains the client at each installation.
    VumoUpgradeRequest request;
    // The page offered with a message that ends the run.
    QString website;
    VumoUpgradeController *q_ptr;

private:
    void restartDownloadOr(const QString &finalMessage);
};
