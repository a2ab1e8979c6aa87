#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "capture/geometry.h"
#include "capture/x11/screen_geometry_x11.h"
#include "capture/x11/window_change_watch_x11.h"
#include "capture/x11/x11_atoms.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// What the backend knows of one managed client window.
struct ClientWindow {
  xcb_window_t client = 0;
  xcb_window_t frame = 0;  // the window manager's frame, or the client when it is not reparented
  std::string name;        // _NET_WM_NAME, else WM_NAME
  std::string wmInstance;  // WM_CLASS, first part
  std::string wmClass;     // WM_CLASS, second part
  int32_t pid = 0;         // _NET_WM_PID, else the X-Resource client's; 0 when neither is known
  std::vector<xcb_atom_t> states;
  xcb_atom_t type = XCB_ATOM_NONE;
  std::optional<uint32_t> desktop;
  std::optional<uint32_t> opacity;
  bool viewable = false;
  bool hiddenWithApplication = false;
  Rect frameArea;  // root coordinates, border included
  uint8_t depth = 0;

  bool hasState(xcb_atom_t state) const;
};

// Describes the clients of the window manager. Outside a batch every query asks the server afresh; requests
// of one query are sent together so that a query costs a few round trips whatever the number of windows.
class WindowCatalog {
 public:
  WindowCatalog(std::shared_ptr<X11Connection> connection, std::shared_ptr<ScreenGeometry> screen);

  X11Connection& connection() const { return *connection_; }
  const std::shared_ptr<X11Connection>& sharedConnection() const { return connection_; }
  const X11Atoms& atoms() const { return atoms_; }
  // Where windows are placed: monitors, the root's size.
  ScreenGeometry& screen() const { return *screen_; }

  // Within a batch of this thread, the queries below answer from one reading of the root's properties
  // and of every client, taken on first need. Batches share the last reading for as long as no window
  // has changed since it was taken, so that a batch on still windows asks the server nothing.
  // forgetBatchReading() (after a request that changes windows) makes the next query read again.
  void openBatch();
  void closeBatch();
  void forgetBatchReading();

  // An EWMH window manager runs: the root names a child window that names itself in turn.
  bool windowManagerRuns() const;

  // _NET_CLIENT_LIST_STACKING turned front to back.
  std::vector<xcb_window_t> clientsFrontToBack() const;
  // One entry per window that still exists, in the given order.
  std::vector<ClientWindow> describe(const std::vector<xcb_window_t>& clients) const;
  std::vector<ClientWindow> describeAll() const { return describe(clientsFrontToBack()); }
  std::optional<ClientWindow> describeOne(xcb_window_t client) const;

  xcb_window_t activeWindow() const;
  std::optional<uint32_t> currentDesktop() const;
  // Mapped, not iconified and on the current desktop.
  bool isOnScreen(const ClientWindow& window, std::optional<uint32_t> currentDesktop) const;

  // The top-level ancestors below the root (0 for a window that is gone).
  std::vector<xcb_window_t> frames(const std::vector<xcb_window_t>& windows) const;

 private:
  struct Reading {
    std::vector<xcb_window_t> stacking;  // front to back
    std::vector<ClientWindow> clients;
    xcb_window_t active = XCB_WINDOW_NONE;
    std::optional<uint32_t> desktop;
    std::optional<bool> windowManager;
  };
  struct Batch {
    int depth = 0;
    std::optional<Reading> reading;
  };
  // This thread's reading while it has a batch open, taken on first need; nullptr outside a batch.
  Reading* batchReading() const;
  // The last reading while no window changed since, else a fresh one.
  Reading currentReading() const;
  Reading freshReading() const;
  std::vector<ClientWindow> describeFresh(const std::vector<xcb_window_t>& clients) const;
  // The frame each window was last found in (see frames), XCB_WINDOW_NONE where none is known.
  std::vector<xcb_window_t> knownFramesOf(const std::vector<xcb_window_t>& windows) const;
  std::vector<xcb_window_t> readStacking() const;
  // Keeps the frames of the given entries for when their windows are iconified (see describe); forgets
  // what is known of windows no longer listed.
  void rememberPlaces(const std::vector<ClientWindow>& described, const std::vector<size_t>& normal) const;
  void forgetPlacesNotListed(const std::vector<xcb_window_t>& listed) const;

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ScreenGeometry> screen_;
  X11Atoms atoms_;
  // The normal frame each client had when last seen not iconified, for its iconified frame (see describe).
  mutable std::mutex placesMutex_;
  mutable std::map<xcb_window_t, Rect> lastPlaces_;
  // The top-level window each window was last found in (see frames).
  mutable std::map<xcb_window_t, xcb_window_t> knownFrames_;
  mutable WindowChangeWatch watch_;
  mutable std::mutex lastReadingMutex_;
  mutable std::optional<Reading> lastReading_;
  mutable uint64_t lastReadingChanges_ = 0;  // the watch's count before lastReading_ was taken
  mutable uint64_t forgets_ = 0;             // calls of forgetBatchReading() so far
  mutable std::mutex batchMutex_;
  // Nodes stay put while other threads add theirs; each is used only by its own thread.
  mutable std::map<std::thread::id, Batch> batches_;
};

}  // namespace vumo::capture::x11
