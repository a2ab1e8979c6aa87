#include "VumoQuitSignals.h"

#include "VumoLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only write; the pipe carries each signal's number to the event loop.
int signalPipe[2] = {-1, -1};

void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

VumoQuitSignals::VumoQuitSignals(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        VUMO_LOG(VumoLogModule::Entry, "quit signals are not watched");
        return;
    }
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &VumoQuitSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kQuitSignals)
        sigaction(signalNumber, &action, nullptr);
}

VumoQuitSignals::~VumoQuitSignals()
{
    if (!notifier)
        return;
    for (const int signalNumber : kQuitSignals)
        std::signal(signalNumber, SIG_DFL);
    delete notifier;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void VumoQuitSignals::readSignals()
{
    unsigned char number = 0;
    while (read(signalPipe[0], &number, 1) == 1) {
        VUMO_LOG(VumoLogModule::Entry, "signal %d, ending the run", int(number));
        emit quitRequested(number);
    }
}
