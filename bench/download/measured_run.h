#pragma once

#include <QString>
#include <QStringList>

// One program run, watched until it exits.
struct MeasuredRun {
    bool succeeded = false;  // started and exited with 0
    double seconds = 0;      // wall time from start to exit
    long peakKib = 0;        // the program's VmHWM
};

MeasuredRun runMeasured(const QString &program, const QStringList &arguments);
