#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vumo::capture::x11 {

// One XCB connection for the whole backend, shared by all its threads (XCB is thread-safe).
class X11Connection {
 public:
  // nullptr when the display cannot be opened (no $DISPLAY, server gone).
  static std::shared_ptr<X11Connection> open(const char* displayName);
  ~X11Connection();

  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return root_; }
  uint8_t rootDepth() const { return rootDepth_; }
  xcb_visualid_t rootVisual() const { return rootVisual_; }

  bool hasShm() const { return hasShm_; }
  // Pixmaps whose pixels live in a shared memory segment.
  bool hasShmPixmaps() const { return hasShmPixmaps_; }
  bool hasRender() const { return hasRender_; }
  bool hasComposite() const { return hasComposite_; }
  bool hasXfixes() const { return hasXfixes_; }
  bool hasMonitors() const { return hasMonitors_; }
  // Pixels of depth 24 and 32 arrive as 32-bit little-endian words with red at bits 16..23.
  bool hasBgraPixels() const { return hasBgraPixels_; }

  // Takes in the events that have come: the root's ConfigureNotify is counted, the rest (MappingNotify
  // reaches every client unasked) freed. The socket is read at most once per kFreshEvents; a call within
  // that takes only what is queued already (what a reply brought along with it too), so the few questions
  // of one frame cost one read. What it leaves unread counts on the next read: no notice is lost.
  void processEvents();
  static constexpr std::chrono::microseconds kFreshEvents{1000};
  // How many root ConfigureNotify have come so far. The server sends one whenever the root is resized or
  // the monitors change (RandR has no event of its own for monitors).
  uint64_t rootChanges();
  // How many notices of a kind have come so far: a damage object stopped being empty, the cursor's
  // picture changed, a window was made, mapped, unmapped, moved, restacked, reparented or destroyed
  // or changed a property (the root's children and the windows selected for it, see WindowChangeWatch),
  // or a pointing device moved or a button went down or up (not a warp: no device moved).
  // Whoever keeps what the server said asks again only when the count moves.
  enum class Notice { Damage, Cursor, Windows, Pointer };
  // Pointer notices come while a handle of watchPointer() lives (XInput 2.1); nullptr without them. The
  // server sends them for every move of a device, so they are asked for only while someone reads them.
  std::shared_ptr<void> watchPointer();
  // How many times pointer notices began to come (0: not now). A reading kept from before the current
  // watch began missed the moves in between.
  uint64_t pointerWatch() const;
  uint64_t notices(Notice kind);

 private:
  explicit X11Connection(xcb_connection_t* connection, int screen);

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  uint8_t rootDepth_ = 0;
  xcb_visualid_t rootVisual_ = 0;
  bool hasShm_ = false;
  bool hasShmPixmaps_ = false;
  bool hasRender_ = false;
  bool hasComposite_ = false;
  bool hasXfixes_ = false;
  bool hasMonitors_ = false;
  bool hasBgraPixels_ = false;
  std::atomic<uint64_t> rootChanges_{0};
  std::atomic<int64_t> lastRead_{0};  // steady clock ticks at the last read of the socket
  uint8_t noticeEvents_[2] = {0, 0};  // the event code of Damage and Cursor, 0 without their extension
  uint8_t pointerOpcode_ = 0;         // XInput's, 0 without XInput 2.1
  mutable std::mutex pointerWatchMutex_;
  int pointerWatchers_ = 0;
  uint64_t pointerWatchStarts_ = 0;
  std::atomic<uint64_t> notices_[4] = {0, 0, 0, 0};
};

}  // namespace vumo::capture::x11
