#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class VumoUpgradeControllerPrivate;
struct VumoUpgradeRequest;

// Runs one upgrade: window, closing the client, update check, download, install.
class VumoUpgradeController : public QObject
{
    Q_OBJECT
public:
    explicit VumoUpgradeController(QObject *parent = nullptr);
    ~VumoUpgradeController() override;

    // The whole request in one call, through the setters below in the order the log has always shown.
    // The app-data path and the bare web site stay with the entry: the controller never reads them.
    void setRequest(const VumoUpgradeRequest &request);

    void setCaller(const QString &caller);
    void setSdkVersion(const QString &version);
    void setEngineVersion(const QString &version);
    void setInstalledApplicationDirPath(const QString &path);
    void setAppResponseJson(const QString &json);
    void setStandardTempLocation(const QString &path);
    void setProcessesShouldKill(const QStringList &names);
    void setWebsite(const QString &website);

    bool startUpgrade();
    // Ends the run: at once, or during an installation once its result is in (after the rollback an
    // abort leads to), so the bundle is never left half upgraded.
    void requestQuit();
    void fatalShow(const QString &text);
    // Builds the window without showing it, so that the first show costs only the show; for the wait
    // before startUpgrade().
    void prepareWindow();

private:
    QSharedPointer<VumoUpgradeControllerPrivate> d;
    friend class VumoUpgradeControllerPrivate;
};
