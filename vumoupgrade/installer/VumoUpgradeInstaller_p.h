#pragma once

#include "signing/VumoAnswerProof.h"

#include <QString>
#include <QStringList>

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
    QString caller;
    QString packagePath;
    QString packageMd5;
    QString packageFileName;
    VumoAnswerProof answerProof;
    QString installedAppDirPath;
    QStringList processesShouldKill;
    QString errorProcesses;
};
