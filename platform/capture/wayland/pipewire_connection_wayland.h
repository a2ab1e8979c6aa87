#pragma once

#include <pipewire/pipewire.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vumo::capture::wayland {

// The PipeWire connection the portal handed out, served by a loop thread of its own. Streams are
// created and destroyed with the loop locked (Lock).
class PipeWireConnection {
 public:
  struct Handlers {
    std::function<void(const std::string& reason)> gone;  // PipeWire itself went away
    std::function<void(uint32_t id)> objectRemoved;       // a node (a source) left the graph
  };
  // Takes `fd`; nullptr (fd closed) when PipeWire cannot be reached through it. Handlers run on the
  // loop thread.
  static std::unique_ptr<PipeWireConnection> open(int fd, Handlers handlers);
  ~PipeWireConnection();
  PipeWireConnection(const PipeWireConnection&) = delete;
  PipeWireConnection& operator=(const PipeWireConnection&) = delete;

  pw_core* core() const { return core_; }
  bool gone() const { return gone_; }

  class Lock {
   public:
    explicit Lock(PipeWireConnection& c) : loop_(c.loop_) { pw_thread_loop_lock(loop_); }
    ~Lock() { pw_thread_loop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pw_thread_loop* loop_;
  };

 private:
  PipeWireConnection() = default;
  static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message);
  static void onGlobalRemove(void* data, uint32_t id);

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  spa_hook coreListener_{};
  pw_registry* registry_ = nullptr;
  spa_hook registryListener_{};
  Handlers handlers_;
  std::atomic<bool> gone_{false};
};

}  // namespace vumo::capture::wayland
