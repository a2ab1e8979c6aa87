#include "screencast_test_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

extern char** environ;

namespace vumo::test {

std::optional<ScreenCastTestSession> ScreenCastTestSession::start(int width, int height, int rate,
                                                                  std::string& skipReason) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    skipReason = "no pipes";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string script = VUMO_WAYLAND_TEST_DIR "/wayland_test_session.py";
  const std::string w = std::to_string(width), h = std::to_string(height), r = std::to_string(rate);
  const char* argv[] = {"/usr/bin/python3", script.c_str(), w.c_str(), h.c_str(), r.c_str(), nullptr};
  ScreenCastTestSession s;
  const int spawned = posix_spawn(&s.pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  s.toChild_ = in[1];
  s.fromChild_ = out[0];
  if (spawned != 0) {
    s.pid_ = -1;
    skipReason = "/usr/bin/python3 cannot run";
    return std::nullopt;
  }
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
    : pid_(o.pid_), toChild_(o.toChild_), fromChild_(o.fromChild_), pending_(std::move(o.pending_)),
      node_(o.node_), callLog_(std::move(o.callLog_)) {
  o.pid_ = -1;
  o.toChild_ = o.fromChild_ = -1;
}

ScreenCastTestSession::~ScreenCastTestSession() {
  // Closing its stdin makes the script stop everything it started.
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  if (pid_ <= 0) return;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(50000);
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string ScreenCastTestSession::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fromChild_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buffer[512];
    const ssize_t n = read(fromChild_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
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

void ScreenCastTestSession::restartProducer(const std::string& colour) {
  const std::string answer = command("producer start " + colour);
  if (answer.rfind("NODE ", 0) == 0) node_ = static_cast<uint32_t>(std::stoul(answer.substr(5)));
}

}  // namespace vumo::test
