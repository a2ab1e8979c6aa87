#include "capture/wayland/pipewire_connection_wayland.h"

#include <unistd.h>

#include <mutex>

namespace vumo::capture::wayland {

std::unique_ptr<PipeWireConnection> PipeWireConnection::open(int fd, Handlers handlers) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
  std::unique_ptr<PipeWireConnection> c(new PipeWireConnection);
  c->handlers_ = std::move(handlers);
  c->loop_ = pw_thread_loop_new("vumo-pipewire", nullptr);
  if (!c->loop_) {
    close(fd);
    return nullptr;
  }
  c->context_ = pw_context_new(pw_thread_loop_get_loop(c->loop_), nullptr, 0);
  if (!c->context_ || pw_thread_loop_start(c->loop_) < 0) {
    close(fd);
    return nullptr;
  }
  Lock lock(*c);
  c->core_ = pw_context_connect_fd(c->context_, fd, nullptr, 0);  // takes the descriptor, also on failure
  if (!c->core_) return nullptr;
  static const pw_core_events events = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = &PipeWireConnection::onCoreError;
    return e;
  }();
  pw_core_add_listener(c->core_, &c->coreListener_, &events, c.get());
  // A source that goes (its window closed, its output unplugged) only leaves the graph: our stream is
  // merely paused, so the registry tells.
  c->registry_ = pw_core_get_registry(c->core_, PW_VERSION_REGISTRY, 0);
  if (c->registry_) {
    static const pw_registry_events registryEvents = [] {
      pw_registry_events e{};
      e.version = PW_VERSION_REGISTRY_EVENTS;
      e.global_remove = &PipeWireConnection::onGlobalRemove;
      return e;
    }();
    pw_registry_add_listener(c->registry_, &c->registryListener_, &registryEvents, c.get());
  }
  return c;
}

PipeWireConnection::~PipeWireConnection() {
  // Stopping the loop first: no callback runs while the objects go.
  if (loop_) pw_thread_loop_stop(loop_);
  if (registry_) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
  }
  if (core_) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
  }
  if (context_) pw_context_destroy(context_);
  if (loop_) pw_thread_loop_destroy(loop_);
}

void PipeWireConnection::onCoreError(void* data, uint32_t id, int, int res, const char* message) {
  auto* self = static_cast<PipeWireConnection*>(data);
  // Only the core's own broken pipe means PipeWire went away; other errors belong to a stream.
  if (id != PW_ID_CORE || res != -EPIPE || self->gone_.exchange(true)) return;
  self->handlers_.gone(std::string("PipeWire went away: ") + (message ? message : "connection lost"));
}

void PipeWireConnection::onGlobalRemove(void* data, uint32_t id) { static_cast<PipeWireConnection*>(data)->handlers_.objectRemoved(id); }

}  // namespace vumo::capture::wayland
