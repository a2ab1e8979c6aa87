// Starts a session, prints "<Xvfb pid> <openbox pid>" and dies at once, running no destructor: what a
// crashing test does to its session.
#include <signal.h>

#include <cstdio>

#include "vumo_test/x_session.h"

int main() {
  const auto session = vumo::test::XSession::start({320, 240, 24, true});
  std::printf("%d %d\n", static_cast<int>(session->xvfbPid()), static_cast<int>(session->windowManagerPid()));
  std::fflush(stdout);
  ::raise(SIGKILL);
  return 1;
}
