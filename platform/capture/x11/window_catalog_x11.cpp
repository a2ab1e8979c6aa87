#include "capture/x11/window_catalog_x11.h"

#include <algorithm>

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

struct ClientPlace {
  PendingGeometry geometry;
  PendingTranslate origin;
};

// The frame around the client as _NET_FRAME_EXTENTS (left, right, top, bottom) describes it.
std::optional<Rect> iconifiedFrameArea(ClientPlace& place, const std::vector<uint32_t>& extents) {
  auto g = place.geometry.take();
  auto origin = place.origin.take();
  if (!g || !origin || extents.size() != 4) return std::nullopt;
  const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
  const double border = g->border_width;
  return Rect(origin->dst_x - border - left, origin->dst_y - border - top, g->width + 2 * border + left + right,
              g->height + 2 * border + top + bottom);
}

}  // namespace

bool ClientWindow::hasState(xcb_atom_t state) const {
  return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

WindowCatalog::WindowCatalog(std::shared_ptr<X11Connection> connection, std::shared_ptr<ScreenGeometry> screen)
    : connection_(std::move(connection)), screen_(std::move(screen)), atoms_(*connection_) {}

std::vector<xcb_window_t> WindowCatalog::clientsFrontToBack() const {
  xcb_connection_t* c = connection_->get();
  connection_->processEvents();
  auto pending = requestProperty(c, connection_->root(), atoms_.netClientListStacking, kMaxListBytes);
  std::vector<uint32_t> list = values32(takeProperty(pending));
  std::reverse(list.begin(), list.end());
  return list;
}

std::vector<xcb_window_t> WindowCatalog::frames(const std::vector<xcb_window_t>& windows) const {
  xcb_connection_t* c = connection_->get();
  std::vector<xcb_window_t> current = windows;
  std::vector<bool> done(windows.size(), false);
  // One round trip per level for all windows together.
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
      }
    }
  }
  return current;
}

std::vector<ClientWindow> WindowCatalog::describe(const std::vector<xcb_window_t>& clients) const {
  xcb_connection_t* c = connection_->get();
  struct Requests {
    PendingProperty netName, name, wmClass, pid, state, type, desktop, opacity, hiddenMark, extents;
    PendingAttributes attributes;
  };
  std::vector<Requests> requests;
  requests.reserve(clients.size());
  for (xcb_window_t w : clients) {
    requests.push_back(Requests{requestProperty(c, w, atoms_.netWmName, kMaxTextBytes),
                                requestProperty(c, w, XCB_ATOM_WM_NAME, kMaxTextBytes),
                                requestProperty(c, w, XCB_ATOM_WM_CLASS, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmPid, 4),
                                requestProperty(c, w, atoms_.netWmState, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmWindowType, kMaxTextBytes),
                                requestProperty(c, w, atoms_.netWmDesktop, 4),
                                requestProperty(c, w, atoms_.netWmWindowOpacity, 4),
                                requestProperty(c, w, atoms_.applicationHidden, 4),
                                requestProperty(c, w, atoms_.netFrameExtents, 16),
                                PendingAttributes(c, xcb_get_window_attributes(c, w))});
  }
  const std::vector<xcb_window_t> frameOf = frames(clients);
  std::vector<std::optional<PendingGeometry>> geometry(frameOf.size());
  std::vector<std::optional<ClientPlace>> place(frameOf.size());
  for (size_t i = 0; i < frameOf.size(); ++i) {
    if (!frameOf[i]) continue;
    geometry[i].emplace(c, xcb_get_geometry(c, frameOf[i]));
    // Asked for every window in the same round trip; used only for iconified ones.
    place[i].emplace(ClientPlace{PendingGeometry(c, xcb_get_geometry(c, clients[i])),
                                 PendingTranslate(c, xcb_translate_coordinates(c, clients[i], connection_->root(), 0, 0))});
  }

  std::vector<ClientWindow> out;
  for (size_t i = 0; i < clients.size(); ++i) {
    Requests& r = requests[i];
    bool gone = false;
    ClientWindow w;
    w.client = clients[i];
    w.frame = frameOf[i];
    const auto netName = takeProperty(r.netName, &gone);
    w.name = netName ? textOf(netName, atoms_.utf8String) : textOf(takeProperty(r.name), atoms_.utf8String);
    splitWmClass(takeProperty(r.wmClass), w);
    w.pid = static_cast<int32_t>(firstValue32(takeProperty(r.pid)).value_or(0));
    w.states = values32(takeProperty(r.state));
    w.type = firstValue32(takeProperty(r.type)).value_or(XCB_ATOM_NONE);
    w.desktop = firstValue32(takeProperty(r.desktop));
    w.opacity = firstValue32(takeProperty(r.opacity));
    w.hiddenWithApplication = takeProperty(r.hiddenMark).has_value();
    auto attributes = r.attributes.take();
    w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    auto g = geometry[i] ? geometry[i]->take() : nullptr;
    if (gone || !attributes || !g) continue;
    w.frameArea = Rect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    // openbox leaves an iconified frame at the last step of its iconify animation (a title bar somewhere
    // near), so an iconified window's frame is worked out from the client and the frame extents.
    if (w.hasState(atoms_.netWmStateHidden)) {
      if (auto area = iconifiedFrameArea(*place[i], values32(takeProperty(r.extents)))) w.frameArea = *area;
    }
    w.depth = g->depth;
    out.push_back(std::move(w));
  }
  return out;
}

std::optional<ClientWindow> WindowCatalog::describeOne(xcb_window_t client) const {
  auto list = describe({client});
  if (list.empty()) return std::nullopt;
  return std::move(list.front());
}

xcb_window_t WindowCatalog::activeWindow() const {
  auto pending = requestProperty(connection_->get(), connection_->root(), atoms_.netActiveWindow, 4);
  return firstValue32(takeProperty(pending)).value_or(XCB_WINDOW_NONE);
}

std::optional<uint32_t> WindowCatalog::currentDesktop() const {
  auto pending = requestProperty(connection_->get(), connection_->root(), atoms_.netCurrentDesktop, 4);
  return firstValue32(takeProperty(pending));
}

bool WindowCatalog::isOnScreen(const ClientWindow& window, std::optional<uint32_t> currentDesktop) const {
  const bool onDesktop = !window.desktop || !currentDesktop || *window.desktop == kAllDesktops ||
                         *window.desktop == *currentDesktop;
  return window.viewable && !window.hasState(atoms_.netWmStateHidden) && onDesktop;
}

}  // namespace vumo::capture::x11
