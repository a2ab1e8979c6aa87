#include "capture/wayland/foreign_toplevels_wayland.h"

#include <poll.h>
#include <wayland-client.h>
// Made by wayland-scanner in the build tree from protocols/.
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "capture/platform_log.h"

namespace vumo::capture::wayland {
namespace {

constexpr const char* kModule = "Wayland";
constexpr uint32_t kFirstId = 0x40000000;
constexpr uint32_t kHighestVersion = 3;
// A compositor answers a sync in well under a millisecond; a stuck one must not hold up a capture tick.
constexpr int kAnswerWaitMs = 200;

}  // namespace

struct ForeignToplevelsWayland::Connection {
  struct Toplevel {
    Connection* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    uint32_t id = 0;
    // What the compositor tells takes effect with its "done".
    std::string title, pendingTitle;
    std::string appId, pendingAppId;
    bool minimized = false, pendingMinimized = false;
    bool active = false, pendingActive = false;
    bool complete = false;  // a first "done" came
  };

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager = nullptr;
  std::vector<std::unique_ptr<Toplevel>> toplevels;
  uint32_t nextId = kFirstId;
  bool broken = false;
  bool slow = false;  // the last sync went unanswered

  ~Connection() {
    for (const auto& t : toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    if (manager) zwlr_foreign_toplevel_manager_v1_destroy(manager);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  // Handles what the compositor sent until it answered a sync; false when it did not in time or the
  // connection failed.
  bool sync();
  void announced(zwlr_foreign_toplevel_handle_v1* handle);
  void closed(Toplevel* toplevel);
};

namespace {

using Toplevel = ForeignToplevelsWayland::Connection::Toplevel;

Toplevel* of(void* data) { return static_cast<Toplevel*>(data); }

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { of(data)->pendingTitle = title; }
void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) { of(data)->pendingAppId = appId; }
void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  Toplevel* t = of(data);
  t->pendingMinimized = t->pendingActive = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    t->pendingMinimized = t->pendingMinimized || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
    t->pendingActive = t->pendingActive || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
  }
}

void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
  Toplevel* t = of(data);
  t->title = t->pendingTitle;
  t->appId = t->pendingAppId;
  t->minimized = t->pendingMinimized;
  t->active = t->pendingActive;
  t->complete = true;
}

void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { of(data)->owner->closed(of(data)); }
void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener kToplevelEvents = {onTitle, onAppId, onOutput, onOutput,
                                                                  onState, onDone,  onClosed, onParent};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  static_cast<ForeignToplevelsWayland::Connection*>(data)->announced(handle);
}

void onFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
  auto* connection = static_cast<ForeignToplevelsWayland::Connection*>(data);
  zwlr_foreign_toplevel_manager_v1_destroy(manager);
  connection->manager = nullptr;
}

const zwlr_foreign_toplevel_manager_v1_listener kManagerEvents = {onToplevel, onFinished};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* connection = static_cast<ForeignToplevelsWayland::Connection*>(data);
  if (connection->manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
  connection->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
      registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kHighestVersion)));
  zwlr_foreign_toplevel_manager_v1_add_listener(connection->manager, &kManagerEvents, connection);
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryEvents = {onGlobal, onGlobalRemove};

void onAnswer(void* data, wl_callback* callback, uint32_t) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}

const wl_callback_listener kAnswerEvents = {onAnswer};

}  // namespace

bool ForeignToplevelsWayland::Connection::sync() {
  if (broken) return false;
  bool answered = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &kAnswerEvents, &answered);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  bool late = false;
  bool failed = false;
  while (!answered && !late && !failed) {
    // A failed connection keeps its queue: dispatching then fails rather than empties it.
    while (!failed && wl_display_prepare_read(display) != 0) failed = wl_display_dispatch_pending(display) < 0;
    if (failed) break;
    if (answered) {
      wl_display_cancel_read(display);
      break;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
    if (ready > 0) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
      late = ready == 0;
      if (ready < 0 && errno != EINTR) break;
    }
    wl_display_dispatch_pending(display);
  }
  if (const int error = wl_display_get_error(display)) {
    broken = true;
    platformLog(kPlatformLogWarning, kModule, __LINE__, "window list: the Wayland connection failed: %s",
                std::strerror(error));
  } else if (!answered && !slow) {
    platformLog(kPlatformLogNotice, kModule, __LINE__, "window list: the compositor did not answer within %d ms",
                kAnswerWaitMs);
  }
  // Told once for each time the compositor stops answering, not on every listing.
  slow = !answered;
  // An answer that comes later finds no callback left to run.
  if (!answered) wl_callback_destroy(callback);
  return answered;
}

void ForeignToplevelsWayland::Connection::announced(zwlr_foreign_toplevel_handle_v1* handle) {
  auto toplevel = std::make_unique<Toplevel>();
  toplevel->owner = this;
  toplevel->handle = handle;
  toplevel->id = nextId++;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelEvents, toplevel.get());
  toplevels.push_back(std::move(toplevel));
}

void ForeignToplevelsWayland::Connection::closed(Toplevel* toplevel) {
  zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  toplevels.erase(
      std::remove_if(toplevels.begin(), toplevels.end(), [toplevel](const auto& t) { return t.get() == toplevel; }),
      toplevels.end());
}

std::unique_ptr<ForeignToplevelsWayland> ForeignToplevelsWayland::connect() {
  auto connection = std::make_unique<Connection>();
  connection->display = wl_display_connect(nullptr);
  if (!connection->display) {
    platformLog(kPlatformLogNotice, kModule, __LINE__, "window list: no Wayland display to ask (%s)",
                std::strerror(errno));
    return nullptr;
  }
  connection->registry = wl_display_get_registry(connection->display);
  wl_registry_add_listener(connection->registry, &kRegistryEvents, connection.get());
  // The globals first, then the toplevels the manager announces on binding, then their first states.
  for (int round = 0; round < 3; ++round) {
    if (!connection->sync()) return nullptr;
    if (!connection->manager) {
      platformLog(kPlatformLogNotice, kModule, __LINE__,
                  "window list: the compositor lists no windows (no zwlr_foreign_toplevel_manager_v1)");
      return nullptr;
    }
  }
  return std::unique_ptr<ForeignToplevelsWayland>(new ForeignToplevelsWayland(std::move(connection)));
}

ForeignToplevelsWayland::ForeignToplevelsWayland(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

ForeignToplevelsWayland::~ForeignToplevelsWayland() = default;

std::vector<WindowInfo> ForeignToplevelsWayland::windows(uint32_t options, uint32_t windowId) {
  std::lock_guard<std::mutex> lock(mutex_);
  connection_->sync();
  std::vector<WindowInfo> list;
  if (connection_->broken) return list;
  for (const auto& t : connection_->toplevels) {
    if (!t->complete) continue;
    if ((options & window_list_option::kIncludingWindow) && t->id != windowId) continue;
    if ((options & window_list_option::kOnScreenOnly) && t->minimized) continue;
    WindowInfo info;
    info.number = t->id;
    info.name = t->title;
    info.ownerName = t->appId;
    info.onScreen = !t->minimized;
    info.minimized = t->minimized;
    info.titleAndStateOnly = true;
    info.active = t->active;
    list.push_back(std::move(info));
  }
  return list;
}

}  // namespace vumo::capture::wayland
