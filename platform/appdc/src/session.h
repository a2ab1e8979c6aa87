#pragma once

#include "event_queue.h"
#include "host_callbacks.h"
#include "settings.h"
#include "update_checker.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vumo::appdc {

// Everything that lives from init to uninit: the settings, the event thread that calls
// the host back and the network thread of the update checks.
class Session {
 public:
  Session(std::string appName, std::string iniPath, EnvironmentOverrides overrides, Settings settings,
          HostCallbacks &callbacks);
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // One init callback per code, in order.
  void reportInit(std::vector<int> codes);
  // Re-reads the settings on the event thread and reports (seq, errno of reading); with
  // scripted errors, one preference callback per error instead.
  void refreshPreferences(unsigned seq, std::optional<std::vector<int>> scriptedErrors);
  // false: no update URL, or one that cannot be built into a request.
  bool startUpdateCheck(unsigned seq);
  // No callback runs once this returns.
  void stop();

 private:
  Settings settings() const;

  const std::string appName_;
  const std::string iniPath_;
  const EnvironmentOverrides overrides_;
  HostCallbacks &callbacks_;
  mutable std::mutex settingsMutex_;
  Settings settings_;
  EventQueue events_;
  UpdateChecker checker_;  // after events_: it posts there, so it must stop first
};

}  // namespace vumo::appdc
