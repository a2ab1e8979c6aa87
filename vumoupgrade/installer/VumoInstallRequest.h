#pragma once

#include "signing/VumoAnswerProof.h"

#include <QString>
#include <QStringList>

// What the controller hands an installer before install(): the client's facts and the answer's.
struct VumoInstallRequest {
    QString caller;              // the client's executable name inside the bundle
    QString installedAppDirPath; // the bundle to upgrade
    QString packageMd5;          // as announced, upper-case hex
    QString packageFileName;
    VumoAnswerProof answerProof;     // checked where the MD5 is
    QStringList processesShouldKill; // killed before the install and between rollback tries
};
