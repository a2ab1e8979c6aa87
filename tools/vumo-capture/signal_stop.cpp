#include "signal_stop.h"

#include <pthread.h>
#include <unistd.h>

namespace vumo_capture {
namespace {

// SIGUSR1 only wakes the waiter when the capture is over.
sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

SignalStop::SignalStop() {
  const sigset_t set = handledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
  waiter_ = std::thread([this] { wait(); });
}

SignalStop::~SignalStop() {
  closing_ = true;
  pthread_kill(waiter_.native_handle(), SIGUSR1);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void SignalStop::wait() {
  const sigset_t set = handledSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == SIGUSR1) {
      if (closing_) return;
      continue;
    }
    if (received_.exchange(signal) != 0) _exit(128 + signal);
  }
}

}  // namespace vumo_capture
