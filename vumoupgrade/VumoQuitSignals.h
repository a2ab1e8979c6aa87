#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl-C) into quitRequested on the GUI
// thread, so the updater can end its run the way closing the window does instead of dying mid-way.
// One instance per process; the signals' previous handling comes back when it is destroyed.
class VumoQuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit VumoQuitSignals(QObject *parent = nullptr);
    ~VumoQuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *notifier = nullptr;
};
