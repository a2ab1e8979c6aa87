#include "capture/x11/window_catalog_x11.h"

#include <algorithm>

#include "capture/x11/client_pid_x11.h"
#include "capture/x11/x11_property.h"

namespace vumo::capture::x11 {
namespace {

constexpr uint32_t kMaxTextBytes = 4096;
constexpr uint32_t kMaxListBytes = 64 * 1024;
constexpr uint32_t kAllDesktops = 0xffffffffu;
// Reparenting window managers nest clients a few levels deep at most.
constexpr int kMaxFrameDepth = 8;

// WM_CLASS is two NUL-terminated strings: instance, then class.
void splitWmClass(const std::optional<Property>& property, ClientWindow& window) {
  if (!property || property->format != 8) return;
  const std::string& bytes = property->bytes;
  const size_t nul = bytes.find('\0');
  window.wmInstance = bytes.substr(0, nul);
  if (nul == std::string::npos) return;
  const size_t end = bytes.find('\0', nul + 1);
  window.wmClass = bytes.substr(nul + 1, end == std::string::npos ? std::string::npos : end - nul - 1);
}

// The client's geometry and frame extents, asked for in the geometry's round trip; its place on the root
// only for an iconified window.
struct ClientPlace {
  PendingGeometry geometry;
  PendingProperty extents;
  std::optional<PendingTranslate> origin;
};

struct ClientSize {
  XcbReply<xcb_get_geometry_reply_t> geometry;
  std::vector<uint32_t> extents;  // left, right, top, bottom; empty when not set
};

ClientSize takeClientSize(ClientPlace& place) {
  return ClientSize{place.geometry.take(), values32(takeProperty(place.extents))};
}

// The frame around the client as _NET_FRAME_EXTENTS describes it.
std::optional<Rect> iconifiedFrameArea(const ClientSize& client, ClientPlace& place) {
  auto origin = place.origin ? place.origin->take() : nullptr;
  if (!client.geometry || !origin || client.extents.size() != 4) return std::nullopt;
  const auto& g = *client.geometry;
  const auto& e = client.extents;
  const double border = g.border_width;
  return Rect(origin->dst_x - border - e[0], origin->dst_y - border - e[2], g.width + 2 * border + e[0] + e[1],
              g.height + 2 * border + e[2] + e[3]);
}

// openbox shrinks the frame through its iconify animation, also while restoring, when the window no longer
// reads as iconified: only a frame as large as its client plus the extents (none: nothing) is the normal one.
bool isNormalFrame(const ClientSize& client, const Rect& frame, bool reparented) {
  if (!client.geometry) return false;
  const auto& g = *client.geometry;
  const bool framed = client.extents.size() == 4;
  if (!framed && reparented) return false;
  const double border = 2.0 * g.border_width;
  const double width = g.width + border + (framed ? client.extents[0] + client.extents[1] : 0);
  const double height = g.height + border + (framed ? client.extents[2] + client.extents[3] : 0);
  return frame.width() == width && frame.height() == height;
}

// An EWMH window manager runs when the child the root names names itself in turn; the child is asked at
// once, its answer taken later.
class WmCheck {
 public:
  WmCheck(xcb_connection_t* c, const std::optional<Property>& onRoot, xcb_atom_t check)
      : child_(firstValue32(onRoot)) {
    if (child_) onChild_.emplace(requestProperty(c, *child_, check, 4));
  }
  bool answer() { return onChild_ && firstValue32(takeProperty(*onChild_)) == child_; }

 private:
  std::optional<uint32_t> child_;
  std::optional<PendingProperty> onChild_;
};

}  // namespace

bool ClientWindow::hasState(xcb_atom_t state) const {
  return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

WindowCatalog::WindowCatalog(std::shared_ptr<X11Connection> connection, std::shared_ptr<ScreenGeometry> screen)
    : connection_(std::move(connection)), screen_(std::move(screen)), atoms_(*connection_), watch_(connection_) {}

void WindowCatalog::openBatch() {
  std::lock_guard<std::mutex> lock(batchMutex_);
  ++batches_[std::this_thread::get_id()].depth;
}

void WindowCatalog::closeBatch() {
  std::lock_guard<std::mutex> lock(batchMutex_);
  const auto it = batches_.find(std::this_thread::get_id());
  if (it != batches_.end() && --it->second.depth <= 0) batches_.erase(it);
}

void WindowCatalog::forgetBatchReading() {
  {
    std::lock_guard<std::mutex> lock(lastReadingMutex_);
    lastReading_.reset();
    ++forgets_;
  }
  std::lock_guard<std::mutex> lock(batchMutex_);
  const auto it = batches_.find(std::this_thread::get_id());
  if (it != batches_.end()) it->second.reading.reset();
}

WindowCatalog::Reading* WindowCatalog::batchReading() const {
  Batch* batch = nullptr;
  {
    std::lock_guard<std::mutex> lock(batchMutex_);
    const auto it = batches_.find(std::this_thread::get_id());
    if (it == batches_.end()) return nullptr;
    batch = &it->second;
  }
  if (!batch->reading) batch->reading = currentReading();
  return &*batch->reading;
}

WindowCatalog::Reading WindowCatalog::currentReading() const {
  // Counted before the reading: a change while it is taken makes the next batch read again.
  const uint64_t changes = watch_.changes();
  uint64_t forgets = 0;
  {
    std::lock_guard<std::mutex> lock(lastReadingMutex_);
    if (lastReading_ && lastReadingChanges_ == changes) return *lastReading_;
    forgets = forgets_;
  }
  Reading reading = freshReading();
  std::lock_guard<std::mutex> lock(lastReadingMutex_);
  // Not kept when a request that changes windows came meanwhile: it may have begun before that.
  if (forgets == forgets_) {
    lastReading_ = reading;
    lastReadingChanges_ = changes;
  }
  return reading;
}

WindowCatalog::Reading WindowCatalog::freshReading() const {
  xcb_connection_t* c = connection_->get();
  // The root's properties in one round trip, then the clients in a few more.
  auto stacking = requestProperty(c, connection_->root(), atoms_.netClientListStacking, kMaxListBytes);
  auto active = requestProperty(c, connection_->root(), atoms_.netActiveWindow, 4);
  auto desktop = requestProperty(c, connection_->root(), atoms_.netCurrentDesktop, 4);
  auto wmCheck = requestProperty(c, connection_->root(), atoms_.netSupportingWmCheck, 4);
  Reading reading;
  reading.stacking = values32(takeProperty(stacking));
  std::reverse(reading.stacking.begin(), reading.stacking.end());
  reading.active = firstValue32(takeProperty(active)).value_or(XCB_WINDOW_NONE);
  reading.desktop = firstValue32(takeProperty(desktop));
  // The window manager's child answers during the clients' round trips.
  WmCheck wm(c, takeProperty(wmCheck), atoms_.netSupportingWmCheck);
  watch_.watch(reading.stacking);
  reading.clients = describeFresh(reading.stacking);
  reading.windowManager = wm.answer();
  forgetPlacesNotListed(reading.stacking);
  return reading;
}

bool WindowCatalog::windowManagerRuns() const {
  Reading* reading = batchReading();
  if (reading && reading->windowManager) return *reading->windowManager;
  xcb_connection_t* c = connection_->get();
  auto onRoot = requestProperty(c, connection_->root(), atoms_.netSupportingWmCheck, 4);
  const bool runs = WmCheck(c, takeProperty(onRoot), atoms_.netSupportingWmCheck).answer();
  if (reading) reading->windowManager = runs;
  return runs;
}

void WindowCatalog::rememberPlaces(const std::vector<ClientWindow>& described, const std::vector<size_t>& normal) const {
  std::lock_guard<std::mutex> lock(placesMutex_);
  for (size_t i : normal) lastPlaces_[described[i].client] = described[i].frameArea;
}

void WindowCatalog::forgetPlacesNotListed(const std::vector<xcb_window_t>& listed) const {
  std::lock_guard<std::mutex> lock(placesMutex_);
  const auto forget = [&listed](auto& byWindow) {
    for (auto it = byWindow.begin(); it != byWindow.end();) {
      const bool kept = std::find(listed.begin(), listed.end(), it->first) != listed.end();
      it = kept ? std::next(it) : byWindow.erase(it);
    }
  };
  forget(lastPlaces_);
  forget(knownFrames_);
}

std::vector<xcb_window_t> WindowCatalog::clientsFrontToBack() const {
  if (const Reading* reading = batchReading()) return reading->stacking;
  return readStacking();
}

std::vector<xcb_window_t> WindowCatalog::readStacking() const {
  xcb_connection_t* c = connection_->get();
  connection_->processEvents();
  auto pending = requestProperty(c, connection_->root(), atoms_.netClientListStacking, kMaxListBytes);
  std::vector<uint32_t> list = values32(takeProperty(pending));
  std::reverse(list.begin(), list.end());
  forgetPlacesNotListed(list);
  return list;
}

std::vector<xcb_window_t> WindowCatalog::knownFramesOf(const std::vector<xcb_window_t>& windows) const {
  std::vector<xcb_window_t> known(windows.size(), XCB_WINDOW_NONE);
  std::lock_guard<std::mutex> lock(placesMutex_);
  for (size_t i = 0; i < windows.size(); ++i) {
    const auto it = knownFrames_.find(windows[i]);
    if (it != knownFrames_.end()) known[i] = it->second;
  }
  return known;
}

std::vector<xcb_window_t> WindowCatalog::frames(const std::vector<xcb_window_t>& windows) const {
  xcb_connection_t* c = connection_->get();
  std::vector<xcb_window_t> current = windows;
  std::vector<bool> done(windows.size(), false);
  const std::vector<xcb_window_t> known = knownFramesOf(windows);
  // One round trip per level for all windows together. A window still in the frame it was last found in
  // is done after the first: window managers leave their frames on the root.
  for (int level = 0; level < kMaxFrameDepth; ++level) {
    std::vector<std::pair<size_t, PendingTree>> pending;
    for (size_t i = 0; i < current.size(); ++i) {
      if (!done[i]) pending.emplace_back(i, PendingTree(c, xcb_query_tree(c, current[i])));
    }
    if (pending.empty()) break;
    for (auto& [i, request] : pending) {
      auto tree = request.take();
      if (!tree) {
        current[i] = 0;
        done[i] = true;
      } else if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
        done[i] = true;
      } else {
        current[i] = tree->parent;
        done[i] = level == 0 && tree->parent == known[i];
      }
    }
  }
  std::lock_guard<std::mutex> lock(placesMutex_);
  for (size_t i = 0; i < windows.size(); ++i) {
    if (current[i]) knownFrames_[windows[i]] = current[i];
  }
  return current;
}

std::vector<ClientWindow> WindowCatalog::describe(const std::vector<xcb_window_t>& clients) const {
  const Reading* reading = batchReading();
  if (!reading) return describeFresh(clients);
  std::vector<ClientWindow> out;
  for (xcb_window_t client : clients) {
    const auto it = std::find_if(reading->clients.begin(), reading->clients.end(),
                                 [client](const ClientWindow& w) { return w.client == client; });
    // A window outside the client list (or gone since): everything is asked about afresh.
    if (it == reading->clients.end()) return describeFresh(clients);
    out.push_back(*it);
  }
  return out;
}

std::vector<ClientWindow> WindowCatalog::describeFresh(const std::vector<xcb_window_t>& clients) const {
  xcb_connection_t* c = connection_->get();
  struct Requests {
    PendingProperty netName, wmClass, pid, state, type, desktop, opacity, hiddenMark;
    PendingAttributes attributes;
  };
  std::vector<Requests> requests;
  requests.reserve(clients.size());
  // The client's size and, for a client still in the frame it was last found in, the frame's geometry go
  // with the first round trip, so that a reading of known windows costs one.
  const std::vector<xcb_window_t> known = knownFramesOf(clients);
  std::vector<std::optional<PendingGeometry>> knownGeometry(clients.size());
  std::vector<std::optional<ClientPlace>> place(clients.size());
  for (size_t i = 0; i < clients.size(); ++i) {
    const xcb_window_t w = clients[i];
    requests.push_back(Requests{requestProperty(c, w, atoms_.netWmName, kMaxTextBytes),
                                requestProperty(c, w, XCB_ATOM_WM_CLASS, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmPid, 4),
                                requestProperty(c, w, atoms_.netWmState, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmWindowType, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmDesktop, 4),
                                requestProperty(c, w, atoms_.netWmWindowOpacity, 4),
                                requestProperty(c, w, atoms_.applicationHidden, 4),
                                PendingAttributes(c, xcb_get_window_attributes(c, w))});
    place[i].emplace(ClientPlace{PendingGeometry(c, xcb_get_geometry(c, w)),
                                 requestProperty(c, w, atoms_.netFrameExtents, 16), std::nullopt});
    if (known[i]) knownGeometry[i].emplace(c, xcb_get_geometry(c, known[i]));
  }
  const std::vector<xcb_window_t> frameOf = frames(clients);
  // These replies came with the frames' round trips. They tell which windows need more asked in the
  // geometry's round trip: the old name where there is no _NET_WM_NAME, the place of an iconified one,
  // the geometry of a frame not known before.
  std::vector<std::vector<uint32_t>> states(clients.size());
  std::vector<std::optional<Property>> netNames(clients.size());
  std::vector<bool> gone(clients.size(), false);
  std::vector<std::optional<PendingProperty>> oldNames(clients.size());
  std::vector<std::optional<PendingGeometry>> geometry(frameOf.size());
  const xcb_atom_t hidden = atoms_.netWmStateHidden;
  for (size_t i = 0; i < clients.size(); ++i) {
    bool missing = false;
    netNames[i] = takeProperty(requests[i].netName, &missing);
    gone[i] = missing;
    states[i] = values32(takeProperty(requests[i].state));
    if (!frameOf[i] || gone[i]) continue;
    if (!netNames[i]) oldNames[i].emplace(requestProperty(c, clients[i], XCB_ATOM_WM_NAME, kMaxTextBytes));
    if (knownGeometry[i] && frameOf[i] == known[i]) {
      geometry[i].emplace(std::move(*knownGeometry[i]));
    } else {
      geometry[i].emplace(c, xcb_get_geometry(c, frameOf[i]));
    }
    if (std::find(states[i].begin(), states[i].end(), hidden) != states[i].end())
      place[i]->origin.emplace(c, xcb_translate_coordinates(c, clients[i], connection_->root(), 0, 0));
  }

  std::vector<ClientWindow> out;
  std::vector<size_t> normalFrames;  // entries of out to remember
  for (size_t i = 0; i < clients.size(); ++i) {
    Requests& r = requests[i];
    ClientWindow w;
    w.client = clients[i];
    w.frame = frameOf[i];
    w.name = textOf(netNames[i] ? netNames[i] : oldNames[i] ? takeProperty(*oldNames[i]) : std::nullopt,
                    atoms_.utf8String);
    splitWmClass(takeProperty(r.wmClass), w);
    w.pid = static_cast<int32_t>(firstValue32(takeProperty(r.pid)).value_or(0));
    w.states = std::move(states[i]);
    w.type = firstValue32(takeProperty(r.type)).value_or(XCB_ATOM_NONE);
    w.desktop = firstValue32(takeProperty(r.desktop));
    w.opacity = firstValue32(takeProperty(r.opacity));
    w.hiddenWithApplication = takeProperty(r.hiddenMark).has_value();
    auto attributes = r.attributes.take();
    w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    auto g = geometry[i] ? geometry[i]->take() : nullptr;
    if (gone[i] || !attributes || !g) continue;
    w.frameArea = Rect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    // openbox moves and shrinks an iconified frame through its animation and leaves it at the last step
    // (a title bar somewhere near), so an iconified window keeps the normal frame it had when last seen, or,
    // iconified since before that, the one its client and the frame extents describe.
    const ClientSize client = takeClientSize(*place[i]);
    if (place[i]->origin) {
      std::lock_guard<std::mutex> lock(placesMutex_);
      const auto last = lastPlaces_.find(w.client);
      if (last != lastPlaces_.end()) {
        w.frameArea = last->second;
      } else if (auto area = iconifiedFrameArea(client, *place[i])) {
        w.frameArea = *area;
      }
    } else if (isNormalFrame(client, w.frameArea, w.frame != w.client)) {
      normalFrames.push_back(out.size());
    }
    w.depth = g->depth;
    out.push_back(std::move(w));
  }
  rememberPlaces(out, normalFrames);
  fillMissingPids(c, out);
  return out;
}

std::optional<ClientWindow> WindowCatalog::describeOne(xcb_window_t client) const {
  auto list = describe({client});
  if (list.empty()) return std::nullopt;
  return std::move(list.front());
}

xcb_window_t WindowCatalog::activeWindow() const {
  if (const Reading* reading = batchReading()) return reading->active;
  auto pending = requestProperty(connection_->get(), connection_->root(), atoms_.netActiveWindow, 4);
  return firstValue32(takeProperty(pending)).value_or(XCB_WINDOW_NONE);
}

std::optional<uint32_t> WindowCatalog::currentDesktop() const {
  if (const Reading* reading = batchReading()) return reading->desktop;
  auto pending = requestProperty(connection_->get(), connection_->root(), atoms_.netCurrentDesktop, 4);
  return firstValue32(takeProperty(pending));
}

bool WindowCatalog::isOnScreen(const ClientWindow& window, std::optional<uint32_t> currentDesktop) const {
  const bool onDesktop = !window.desktop || !currentDesktop || *window.desktop == kAllDesktops ||
                         *window.desktop == *currentDesktop;
  return window.viewable && !window.hasState(atoms_.netWmStateHidden) && onDesktop;
}

}  // namespace vumo::capture::x11
