#pragma once

#include <QFutureWatcher>
#include <QString>

#include <utility>

class VumoUpgradeFullInstaller;

class VumoUpgradeFullInstallerPrivate
{
public:
    // Closing: the client's processes are being closed before the package is opened.
    enum State { Checking = 0, Closing = 1, Installing = 2, Finished = 3 };

    explicit VumoUpgradeFullInstallerPrivate(VumoUpgradeFullInstaller *q) : q_ptr(q) {}

    // Read and written on the GUI thread only.
    int state = Checking;
    // What checking the package found; the log shows the bare number.
    enum class PackageCheck { Matches = 0, Differs = -1, Missing = -2 };

    // The check's finding and the checked package's pinned path (empty unless it matches).
    QFutureWatcher<std::pair<PackageCheck, QString>> *checksumWatcher = nullptr;
    // (opened, code): (true, 0) when the system took the package, else whether the fallback ran, and its result.
    QFutureWatcher<std::pair<bool, int>> *installWatcher = nullptr;
    QFutureWatcher<bool> *rollbackWatcher = nullptr;
    VumoUpgradeFullInstaller *q_ptr;
};
