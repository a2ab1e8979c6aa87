#pragma once

#include "installer/VumoInstallRequest.h"

#include <QString>

#include <atomic>

class VumoUpgradeInstaller;

class VumoUpgradeInstallerPrivate
{
public:
    explicit VumoUpgradeInstallerPrivate(VumoUpgradeInstaller *q) : q_ptr(q) {}

    VumoUpgradeInstaller *q_ptr;
    // Set on the GUI thread, read by worker tasks between files.
    std::atomic<bool> abortRequested{false};
    bool isDone = false;
    // Written only by the setters, on the GUI thread before install(); worker tasks read copies.
    VumoInstallRequest request;
    QString packagePath;
    QString errorProcesses;
};
