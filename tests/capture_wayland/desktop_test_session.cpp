/*
 * Runs a session script as a child process and turns what it prints into a desktop that tests can
 * start programs in. start waits for a closing READY, SKIP or FAIL line, then sorts the lines into
 * environment, notes and the words of the RUN prefix. value and client only read what start
 * stored, and the destructor stops the script.
 */
#include "desktop_test_session.h"

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace vumo::test {
namespace {

// sway's first run builds its portal as well.
constexpr auto kStartDeadline = std::chrono::seconds(240);

// The last complete line of `out`, "" while a line is still coming.
std::string lastLine(const std::string& out) {
  // A lone newline is ruled out too, as end - 1 below would wrap around.
  if (out.size() < 2 || out.back() != '\n') return "";
  const size_t end = out.size() - 1;
  // For "a\nREADY\n" end is 7, the newline before it is at 1, and the five characters from 2 on
  // give READY.
  const size_t newline = out.rfind('\n', end - 1);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;
  return out.substr(start, end - start);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<DesktopTestSession> DesktopTestSession::start(const std::string& script,
                                                         const std::vector<std::string>& args,
                                                         std::string& skipReason) {
  ChildSpec spec{"/usr/bin/python3", {VUMO_WAYLAND_TEST_DIR "/" + script}};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.captureOutput = true;
  DesktopTestSession s;
  try {
    s.process_ = ChildProcess::spawn(spec);
  } catch (const std::runtime_error&) {
    skipReason = "/usr/bin/python3 cannot run";
    return std::nullopt;
  }
  const auto settled = [](const std::string& out) {
    const std::string line = lastLine(out);
    return line == "READY" || startsWith(line, "SKIP ") || startsWith(line, "FAIL ");
  };
  if (!s.process_.readStdoutUntil(settled, kStartDeadline)) {
    skipReason = script + " did not start: " + s.process_.describeExit();
    // Leaving here destroys s, whose destructor stops a script that is still running.
    return std::nullopt;
  }
  std::istringstream lines(s.process_.out());
  for (std::string line; std::getline(lines, line);) {
    if (startsWith(line, "export ")) {
      // The first = splits the line, so a value may hold more of them. In "export HOME=/x" it is
      // at 11, and the name is the 11 - 7 = 4 characters after the prefix.
      const size_t eq = line.find('=');
      s.environment_[line.substr(7, eq - 7)] = line.substr(eq + 1);
    } else if (startsWith(line, "note ")) {
      const size_t eq = line.find('=');
      s.notes_[line.substr(5, eq - 5)] = line.substr(eq + 1);
    } else if (startsWith(line, "RUN")) {
      std::istringstream words(line.substr(3));
      for (std::string word; words >> word;) s.runAs_.push_back(word);
    } else if (startsWith(line, "SKIP ")) {
      skipReason = line.substr(5);
      return std::nullopt;
    } else if (startsWith(line, "FAIL ")) {
      skipReason = script + " did not start: " + line.substr(5);
      return std::nullopt;
    }
  }
  return s;
}

DesktopTestSession::~DesktopTestSession() {
  // SIGTERM ends the desktop: the script stops what it started and removes its folder.
  if (process_.running()) process_.stop(std::chrono::seconds(20));
}

std::string DesktopTestSession::value(const std::string& name) const {
  // The environment is searched first, so it wins over a note of the same name.
  for (const auto* map : {&environment_, &notes_}) {
    if (const auto found = map->find(name); found != map->end()) return found->second;
  }
  return "";
}

ChildSpec DesktopTestSession::client(const std::string& program, const std::vector<std::string>& args) const {
  // env -i starts from an empty environment, so nothing of the test's own leaks in.
  ChildSpec spec{"env", {"-i"}};
  if (!runAs_.empty()) {
    // The first RUN word becomes the program and the rest its leading arguments: with "RUN a b"
    // the command is a b env -i NAME=value ... program args.
    spec.program = runAs_.front();
    spec.args.assign(runAs_.begin() + 1, runAs_.end());
    spec.args.push_back("env");
    spec.args.push_back("-i");
  }
  // The assignments must come before the program, because env takes the first word without an = as
  // the command.
  for (const auto& [name, value] : environment_) spec.args.push_back(name + "=" + value);
  spec.args.push_back(program);
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  return spec;
}

}  // namespace vumo::test
