#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/wayland/restore_token_store_wayland.h"

namespace vumo::capture::wayland {

// The portal's source types, as bits.
constexpr uint32_t kSourceMonitor = 1, kSourceWindow = 2;

// One source the user chose in the portal's dialog.
struct PortalStream {
  uint32_t nodeId = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // 0 x 0 when the portal did not say
  uint32_t sourceType = kSourceMonitor;         // kSourceMonitor, kSourceWindow, 4 virtual
};

// What the portal handed out: a PipeWire connection of our own and the chosen sources.
struct PortalGrant {
  int pipewireFd = -1;  // owned by whoever takes the grant
  std::vector<PortalStream> streams;
  bool cursorEmbedded = false;  // else the cursor comes as stream metadata, or not at all
};

class PortalEvents {
 public:
  virtual ~PortalEvents() = default;
  virtual void portalGranted(PortalGrant grant) = 0;
  // The session could not start, or ended; `reason` is logged as it stands.
  virtual void portalFailed(const std::string& reason) = 0;
};

// A ScreenCast portal session (CreateSession, SelectSources, Start, OpenPipeWireRemote) over a
// private connection to the session bus, run on a thread of its own. The connection stays open for the
// session's life, since the portal ends the session when its client leaves the bus.
class ScreenCastPortal {
 public:
  ScreenCastPortal(RestoreTokenStore tokens, std::weak_ptr<PortalEvents> events);
  // Cancels a pending request at once, closes the session and waits for the thread.
  ~ScreenCastPortal();
  ScreenCastPortal(const ScreenCastPortal&) = delete;
  ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

  // True when a ScreenCast portal answers on the session bus within the time.
  static bool answers(int timeoutMs);

 private:
  struct Run;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

}  // namespace vumo::capture::wayland
