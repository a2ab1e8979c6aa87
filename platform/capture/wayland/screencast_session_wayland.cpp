#include "capture/wayland/screencast_session_wayland.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "capture/platform_log.h"

namespace vumo::capture::wayland {

std::shared_ptr<ScreenCastSession> ScreenCastSession::start(RestoreTokenStore tokens) {
  std::shared_ptr<ScreenCastSession> session(new ScreenCastSession);
  session->portal_ = std::make_unique<ScreenCastPortal>(std::move(tokens), session);
  return session;
}

ScreenCastSession::~ScreenCastSession() {
  portal_.reset();
  if (!connection_) return;
  {
    PipeWireConnection::Lock lock(*connection_);
    streams_.clear();
  }
  connection_.reset();
}

void ScreenCastSession::portalGranted(PortalGrant grant) {
  std::weak_ptr<ScreenCastSession> weak = weak_from_this();
  PipeWireConnection::Handlers handlers;
  handlers.gone = [weak](const std::string& reason) {
    if (auto self = weak.lock()) self->portalFailed(reason);
  };
  handlers.objectRemoved = [weak](uint32_t id) {
    if (auto self = weak.lock()) self->sourceRemoved(id);
  };
  auto connection = PipeWireConnection::open(grant.pipewireFd, std::move(handlers));
  if (!connection) {
    portalFailed("PipeWire cannot be reached through the portal's connection");
    return;
  }
  // Made before taking our mutex: the loop thread takes the loop lock first, then ours.
  std::vector<std::unique_ptr<ScreenStream>> streams;
  {
    PipeWireConnection::Lock loop(*connection);
    for (const PortalStream& source : grant.streams) {
      // The handler runs on the loop thread, which the destructor locks before the streams go.
      streams.push_back(std::make_unique<ScreenStream>(*connection, source.nodeId,
                                                       [this, node = source.nodeId](const std::string&) { streamEnded(node); }));
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  streams_ = std::move(streams);
  connection_ = std::move(connection);
  sources_ = std::move(grant.streams);
  cursorEmbedded_ = grant.cursorEmbedded;
  answered_ = true;
  changed_.notify_all();
}

void ScreenCastSession::portalFailed(const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.empty()) failure_ = reason;
  answered_ = true;
  // Every source ends with the session.
  for (const PortalStream& s : sources_) endedNodes_.push_back(s.nodeId);
  changed_.notify_all();
}

void ScreenCastSession::sourceRemoved(uint32_t id) {
  bool ours = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PortalStream& s : sources_) ours = ours || s.nodeId == id;
  }
  if (!ours) return;
  platformLog(kPlatformLogWarning, "Wayland", __LINE__, "node %u left PipeWire: its display is gone", id);
  streamEnded(id);
}

void ScreenCastSession::streamEnded(uint32_t nodeId) {
  std::lock_guard<std::mutex> lock(mutex_);
  endedNodes_.push_back(nodeId);
  changed_.notify_all();
}

std::string ScreenCastSession::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool ScreenCastSession::cursorEmbedded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cursorEmbedded_;
}

ScreenStream* ScreenCastSession::streamLocked(uint32_t nodeId) const {
  if (std::find(endedNodes_.begin(), endedNodes_.end(), nodeId) != endedNodes_.end()) return nullptr;
  for (const auto& s : streams_) {
    if (s->nodeId() == nodeId) return s.get();
  }
  return nullptr;
}

std::vector<Monitor> ScreenCastSession::monitorsLocked() const {
  std::vector<Monitor> monitors;
  for (const PortalStream& source : sources_) {
    const ScreenStream* stream = streamLocked(source.nodeId);
    if (!stream) continue;
    // A still screen sends no frame: the display is known by its size alone. The picture decides once
    // there is one, so frames and display agree; until then the portal's word does. A window's stream
    // may be larger than the window (GNOME's is the monitor's size, as is the size its portal gives),
    // so a window is listed only once its first frame's crop tells its size.
    if (source.sourceType == kSourceWindow && stream->frameSerial() == 0) continue;
    std::optional<Size> size = stream->pictureSize();
    if (!size && source.width > 0 && source.height > 0) size = Size{double(source.width), double(source.height)};
    if (!size) continue;
    Monitor m;
    m.id = source.nodeId;
    // Where the portal tells the position, sources keep their layout.
    m.area = Rect(source.x, source.y, size->width, size->height);
    m.primary = monitors.empty();
    monitors.push_back(m);
  }
  return monitors;
}

std::vector<Monitor> ScreenCastSession::monitors() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waited_) {
    waited_ = true;
    // The first listing waits for the user's choice and each source's size, so a host that lists and
    // then starts right away finds its screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(firstWaitMs_);
    changed_.wait_until(lock, deadline, [this] { return !failure_.empty() || answered_; });
    while (failure_.empty() && monitorsLocked().size() < sources_.size() &&
           std::chrono::steady_clock::now() < deadline) {
      changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
  }
  return monitorsLocked();
}

std::optional<Bitmap> ScreenCastSession::frame(uint32_t displayId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ScreenStream* stream = streamLocked(displayId);
  return stream ? stream->copyFrame() : std::nullopt;
}

bool ScreenCastSession::awaitsFirstFrame(uint32_t displayId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ScreenStream* stream = streamLocked(displayId);
  return stream && stream->frameSerial() == 0;
}

uint64_t ScreenCastSession::frameSerial(uint32_t displayId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ScreenStream* stream = streamLocked(displayId);
  return stream ? stream->frameSerial() : 0;
}

std::optional<std::pair<Monitor, StreamCursor>> ScreenCastSession::cursor() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Monitor& m : monitorsLocked()) {
    const ScreenStream* stream = streamLocked(m.id);
    if (auto c = stream ? stream->cursor() : std::nullopt) return std::make_pair(m, *c);
  }
  return std::nullopt;
}

}  // namespace vumo::capture::wayland
