#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vumo_test/child_process.h"

namespace vumo::test {

// A private headless sway desktop with PipeWire, the portals and a terminal (sway_session.py), kept
// until this goes.
class SwayTestSession {
 public:
  // nullopt, with the reason, where the desktop cannot be started here.
  static std::optional<SwayTestSession> start(std::string& skipReason);

  SwayTestSession(SwayTestSession&&) = default;
  SwayTestSession& operator=(SwayTestSession&&) = delete;
  ~SwayTestSession();

  // A variable of the session's environment, or a note on it (its tool's copy, its log folder,
  // the terminal's colour); "" when it has neither.
  std::string value(const std::string& name) const;
  // program run in the session as its user, with the session's environment and nothing else.
  ChildSpec client(const std::string& program, const std::vector<std::string>& args) const;

 private:
  SwayTestSession() = default;

  ChildProcess process_;
  std::map<std::string, std::string> environment_;
  std::map<std::string, std::string> notes_;
  std::vector<std::string> runAs_;
};

}  // namespace vumo::test
