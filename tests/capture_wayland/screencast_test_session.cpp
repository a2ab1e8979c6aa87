#include "screencast_test_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vumo::test {

std::optional<ScreenCastTestSession> ScreenCastTestSession::start(int width, int height, int rate,
                                                                  std::string& skipReason) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    skipReason = "no pipes";
    return std::nullopt;
  }
  ChildSpec spec{"/usr/bin/python3",
                 {VUMO_WAYLAND_TEST_DIR "/wayland_test_session.py", std::to_string(width), std::to_string(height),
                  std::to_string(rate)}};
  spec.fds = {{0, in[0]}};
  setenv("VUMO_TEST_SCREEN_PRODUCER", VUMO_SCREEN_PRODUCER, 1);
  spec.captureOutput = true;
  ScreenCastTestSession s;
  s.toChild_ = in[1];
  try {
    s.process_ = ChildProcess::spawn(spec);
  } catch (const std::runtime_error&) {
    close(in[0]);
    skipReason = "/usr/bin/python3 cannot run";
    return std::nullopt;
  }
  close(in[0]);
  for (;;) {
    const std::string line = s.readLine(std::chrono::seconds(40));
    if (line.rfind("export ", 0) == 0) {
      const auto eq = line.find('=');
      const std::string name = line.substr(7, eq - 7), value = line.substr(eq + 1);
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "VUMO_TEST_PORTAL_LOG") s.callLog_ = value;
    } else if (line.rfind("NODE ", 0) == 0) {
      s.node_ = static_cast<uint32_t>(std::stoul(line.substr(5)));
    } else if (line == "READY") {
      return s;
    } else {
      skipReason = line.rfind("SKIP ", 0) == 0 ? line.substr(5) : "the test session did not start: " + line;
      return std::nullopt;
    }
  }
}

ScreenCastTestSession::ScreenCastTestSession(ScreenCastTestSession&& o) noexcept
    : process_(std::move(o.process_)), toChild_(o.toChild_), consumed_(o.consumed_), node_(o.node_),
      callLog_(std::move(o.callLog_)) {
  o.toChild_ = -1;
}

ScreenCastTestSession::~ScreenCastTestSession() {
  // Closing its stdin makes the script stop everything it started; the process's own stop comes after.
  if (toChild_ >= 0) close(toChild_);
  if (process_.running()) process_.waitForExit(std::chrono::seconds(10));
}

std::string ScreenCastTestSession::readLine(std::chrono::milliseconds timeout) {
  const auto lineEnd = [this](const std::string& out) { return out.find('\n', consumed_); };
  process_.readStdoutUntil([&](const std::string& out) { return lineEnd(out) != std::string::npos; }, timeout);
  const size_t newline = lineEnd(process_.out());
  if (newline == std::string::npos) return "";
  std::string line = process_.out().substr(consumed_, newline - consumed_);
  consumed_ = newline + 1;
  return line;
}

std::string ScreenCastTestSession::command(const std::string& line, std::chrono::milliseconds timeout) {
  const std::string text = line + "\n";
  if (write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
  return readLine(timeout);
}

void ScreenCastTestSession::setPortalMode(const std::string& jsonMembers) { command("mode {" + jsonMembers + "}"); }

std::vector<std::string> ScreenCastTestSession::portalCalls() const {
  std::vector<std::string> calls;
  std::ifstream in(callLog_);
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

void ScreenCastTestSession::restartProducer(const std::string& colour, bool own) {
  const std::string answer = command("producer start " + colour + (own ? " own" : ""));
  if (answer.rfind("NODE ", 0) == 0) node_ = static_cast<uint32_t>(std::stoul(answer.substr(5)));
}

}  // namespace vumo::test
