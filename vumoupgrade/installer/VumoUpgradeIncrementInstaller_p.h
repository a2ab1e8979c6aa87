#pragma once

#include <vumo_upgrade/VumoOnlineVersionInfo.h>

#include <QFutureWatcher>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

class VumoUpgradeIncrementInstaller;

using VumoVersionList = QVector<Vumo::Upgrade::VumoOnlineVersionInfo>;
using VumoCheckResult = QPair<int, QStringList>;
using VumoApplyResult = QPair<bool, VumoVersionList>;

class VumoUpgradeIncrementInstallerPrivate
{
public:
    explicit VumoUpgradeIncrementInstallerPrivate(VumoUpgradeIncrementInstaller *q) : q_ptr(q) {}

    // Read and written on the GUI thread only: the worker tasks get copies.
    QStringList unpackedFiles;
    VumoVersionList appliedEntries;
    QTemporaryDir unpackDir;
    VumoVersionList fileList;
    QFutureWatcher<VumoCheckResult> *checkWatcher = nullptr;
    QFutureWatcher<VumoApplyResult> *applyWatcher = nullptr;
    QFutureWatcher<bool> *rollbackWatcher = nullptr;
    VumoUpgradeIncrementInstaller *q_ptr;
};
