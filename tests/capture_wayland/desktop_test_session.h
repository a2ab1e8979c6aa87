#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vumo_test/child_process.h"

namespace vumo::test {

// A private headless desktop with PipeWire, the portals and a terminal, started by one of the
// *_session.py scripts (their protocol is desktop_session.py's), kept until this goes.
class DesktopTestSession {
 public:
  // script (a path under this folder) with its arguments; nullopt, with the reason, where the desktop
  // cannot be started here.
  static std::optional<DesktopTestSession> start(const std::string& script, const std::vector<std::string>& args,
                                                 std::string& skipReason);

  DesktopTestSession(DesktopTestSession&&) = default;
  DesktopTestSession& operator=(DesktopTestSession&&) = delete;
  ~DesktopTestSession();

  // A variable of the session's environment, or a note on it (its tool's copy, its log folder,
  // the terminal's colour, ...); "" when it has neither.
  std::string value(const std::string& name) const;
  // program run in the session as its user, with the session's environment and nothing else.
  ChildSpec client(const std::string& program, const std::vector<std::string>& args) const;

 private:
  DesktopTestSession() = default;

  ChildProcess process_;
  std::map<std::string, std::string> environment_;
  std::map<std::string, std::string> notes_;
  std::vector<std::string> runAs_;
};

}  // namespace vumo::test
