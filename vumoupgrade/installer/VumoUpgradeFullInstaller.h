#pragma once

#include "installer/VumoUpgradeInstaller.h"

#include <QSharedPointer>

class VumoUpgradeFullInstallerPrivate;

// Installs a full package: checks its MD5, closes the processes that must not run, and hands the
// package to the system, which shows it to the user. Also restores the whole bundle from the backup.
class VumoUpgradeFullInstaller : public VumoUpgradeInstaller
{
    Q_OBJECT
public:
    explicit VumoUpgradeFullInstaller(QObject *parent = nullptr);
    ~VumoUpgradeFullInstaller() override;

    void install(const QString &packagePath, QVector<Vumo::Upgrade::VumoOnlineVersionInfo> versions) override;
    void abort() override;
    bool canCancel() const override;
    void rollback() override;

private slots:
    void onCheckSumFinished();
    void onInstallExecFinished();
    void onRollbackFinished();

private:
    QSharedPointer<VumoUpgradeFullInstallerPrivate> d;
};
