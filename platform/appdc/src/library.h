#pragma once

#include "host_callbacks.h"
#include "session.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vumo::appdc {

// The library-wide state behind the C interface.
class Library {
 public:
  static Library &instance();

  HostCallbacks &callbacks() { return callbacks_; }

  bool init(const char *appName, int flags, const char *dataFolder);
  void uninit();
  unsigned preferenceUpdate();
  int startUpdateCheck(int kind);

 private:
  Library() = default;

  bool startSession(const char *appName, int flags, const char *dataFolder);
  unsigned requestPreferences(unsigned seq);
  unsigned requestUpdateCheck(int kind, unsigned seq);

  HostCallbacks callbacks_;
  std::mutex lifecycleMutex_;  // init and uninit, held while threads start or are joined
  std::mutex sessionMutex_;    // the pointer only, held briefly
  std::unique_ptr<Session> session_;
  std::atomic<unsigned> lastPreferenceSeq_{0};
  std::atomic<unsigned> lastCheckSeq_{0};
};

}  // namespace vumo::appdc
