#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/display_layout.h"
#include "capture/image/bitmap.h"
#include "capture/wayland/pipewire_connection_wayland.h"
#include "capture/wayland/screen_stream_wayland.h"
#include "capture/wayland/screencast_portal_wayland.h"

namespace vumo::capture::wayland {

// What the user shares on this desktop: the portal session and the PipeWire streams of the sources
// chosen in its dialog. Each stream is a display as soon as its size is known (the portal's, else the
// negotiated one), before any frame, with the node id as the display id; a source that ends is no
// display any more.
class ScreenCastSession : public PortalEvents, public std::enable_shared_from_this<ScreenCastSession> {
 public:
  // Starts the portal session at once, on the portal's own thread.
  static std::shared_ptr<ScreenCastSession> start(RestoreTokenStore tokens);
  ~ScreenCastSession() override;

  // The first call waits up to `firstWaitMs` for the user's choice and the sources' sizes.
  std::vector<Monitor> monitors();
  std::optional<Bitmap> frame(uint32_t displayId);
  // True for a live stream that has sent no frame yet (a screen still since the session began).
  bool awaitsFirstFrame(uint32_t displayId);
  uint64_t frameSerial(uint32_t displayId);
  bool cursorEmbedded() const;
  // The cursor of the first stream that tells it, with the monitor it is on.
  std::optional<std::pair<Monitor, StreamCursor>> cursor();
  // Why there is nothing to share ("" while it may still come).
  std::string failure() const;

  void portalGranted(PortalGrant grant) override;
  void portalFailed(const std::string& reason) override;

  void setFirstWait(int ms) { firstWaitMs_ = ms; }

 private:
  ScreenCastSession() = default;
  void streamEnded(uint32_t nodeId);
  void sourceRemoved(uint32_t id);
  std::vector<Monitor> monitorsLocked() const;
  ScreenStream* streamLocked(uint32_t nodeId) const;

  std::unique_ptr<ScreenCastPortal> portal_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;
  bool waited_ = false;
  int firstWaitMs_ = 5000;
  std::string failure_;
  bool cursorEmbedded_ = false;
  std::vector<PortalStream> sources_;
  std::vector<uint32_t> endedNodes_;
  // Created when the portal answers, gone with the session; streams before their connection.
  std::unique_ptr<PipeWireConnection> connection_;
  std::vector<std::unique_ptr<ScreenStream>> streams_;
};

}  // namespace vumo::capture::wayland
