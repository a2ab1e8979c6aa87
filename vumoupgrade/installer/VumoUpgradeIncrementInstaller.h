#pragma once

#include "installer/VumoUpgradeInstaller.h"

class VumoUpgradeIncrementInstallerPrivate;

// Installs an incremental package: verifies and unpacks the archive into a private folder, applies
// each file to the installed bundle (append, erase, upgrade), then relaunches the application; when
// applying fails it restores the bundle from the copy the updater runs from.
class VumoUpgradeIncrementInstaller : public VumoUpgradeInstaller
{
    Q_OBJECT
public:
    explicit VumoUpgradeIncrementInstaller(QObject *parent = nullptr);
    ~VumoUpgradeIncrementInstaller() override;

    void install(const QString &packagePath, QVector<Vumo::Upgrade::VumoOnlineVersionInfo> versions) override;
    void abort() override;
    bool canCancel() const override;
    void rollback() override;

    void checkPackageSum();

    // Drops one leading and one trailing directory separator.
    static QString simplizeFileFolder(const QString &folder);

private slots:
    void onCheckSumFinished();
    void onUpgradeAppFinished();
    void onRollbackFinished();

private:
    // Reports a result of a run that changed the bundle; its journal goes unless the bundle may be a mix.
    void finishRun(InstallCode code, int subCode);

    QSharedPointer<VumoUpgradeIncrementInstallerPrivate> d;
};
