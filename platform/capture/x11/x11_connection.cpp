#include "capture/x11/x11_connection.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "capture/platform_log.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

constexpr const char* kModule = "X11";

// The core events that tell a reading of the windows is out of date.
bool isWindowChange(uint8_t type) {
  switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
      return true;
    default:
      return false;
  }
}

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
  return data != nullptr && data->present;
}

// XInput's major opcode, or 0 without XInput 2.1: from 2.1 on raw events come also while a button holds a
// grab (a drag).
uint8_t rawEventsOpcode(xcb_connection_t* c) {
  if (!extensionPresent(c, &xcb_input_id)) return 0;
  auto v = takeReply<xcb_input_xi_query_version_reply_t>(c, xcb_input_xi_query_version(c, 2, 1),
                                                         xcb_input_xi_query_version_reply);
  if (!v || v->major_version < 2 || (v->major_version == 2 && v->minor_version < 1)) return 0;
  return xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
}

// The root's raw motion and button events of every device, or none. Raw events come whatever window the
// pointer is over.
void selectRawPointerEvents(xcb_connection_t* c, xcb_window_t root, bool on) {
  struct {
    xcb_input_event_mask_t head;
    uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         on ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
            : 0u};
  xcb_input_xi_select_events(c, root, 1, &mask.head);
}

// The pixel layout the image code reads: 32 bits a pixel, least significant byte first, red in the third
// byte. Checked for the root visual; windows of depth 32 (ARGB visuals) use the same layout.
bool bgraLayout(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool format32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == screen->root_depth) format32 = f.data->bits_per_pixel == 32;
  }
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen->root_visual) {
        return format32 && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
               v.data->blue_mask == 0xff;
      }
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::open(const char* displayName) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(displayName, &screen);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::shared_ptr<X11Connection>(new X11Connection(c, screen));
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen) : connection_(connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  auto it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  rootDepth_ = it.data->root_depth;
  rootVisual_ = it.data->root_visual;
  hasBgraPixels_ = bgraLayout(setup, it.data);
  if (!hasBgraPixels_) platformLog(kPlatformLogError, kModule, __LINE__, "unsupported pixel layout: no pictures");

  // Each extension must be told which version we speak before its first request.
  xcb_connection_t* c = connection_;
  if (extensionPresent(c, &xcb_shm_id)) {
    auto v = takeReply<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c), xcb_shm_query_version_reply);
    hasShm_ = v != nullptr;
    // ZPixmap is the only layout our pixels have.
    hasShmPixmaps_ = v && v->shared_pixmaps && v->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  }
  if (extensionPresent(c, &xcb_render_id)) {
    auto v = takeReply<xcb_render_query_version_reply_t>(c, xcb_render_query_version(c, 0, 11),
                                                         xcb_render_query_version_reply);
    hasRender_ = v && (v->major_version > 0 || v->minor_version >= 1);
  }
  if (extensionPresent(c, &xcb_composite_id)) {
    auto v = takeReply<xcb_composite_query_version_reply_t>(c, xcb_composite_query_version(c, 0, 4),
                                                            xcb_composite_query_version_reply);
    hasComposite_ = v && (v->major_version > 0 || v->minor_version >= 2);
  }
  if (extensionPresent(c, &xcb_xfixes_id)) {
    auto v = takeReply<xcb_xfixes_query_version_reply_t>(c, xcb_xfixes_query_version(c, 4, 0),
                                                         xcb_xfixes_query_version_reply);
    hasXfixes_ = v && v->major_version >= 1;
  }
  if (extensionPresent(c, &xcb_randr_id)) {
    auto v = takeReply<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version(c, 1, 5),
                                                        xcb_randr_query_version_reply);
    hasMonitors_ = v && (v->major_version > 1 || v->minor_version >= 5);
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (damage && damage->present) {
    noticeEvents_[int(Notice::Damage)] = static_cast<uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
  }
  if (hasXfixes_) {
    noticeEvents_[int(Notice::Cursor)] =
        static_cast<uint8_t>(xcb_get_extension_data(c, &xcb_xfixes_id)->first_event + XCB_XFIXES_CURSOR_NOTIFY);
    xcb_xfixes_select_cursor_input(c, root_, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
  }
  pointerOpcode_ = rawEventsOpcode(c);
  // Before anything reads the screen's geometry or the windows, so that no change after that read goes
  // unnoticed: the root's own size, its properties (client list, active window, desktop) and its children.
  const uint32_t rootEvents =
      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootEvents);
  platformLog(kPlatformLogNotice, kModule, __LINE__,
              "connected: shm %d (pixmaps %d), render %d, composite %d, xfixes %d, monitors %d, pointer notices %d",
              hasShm_, hasShmPixmaps_, hasRender_, hasComposite_, hasXfixes_, hasMonitors_, pointerOpcode_ != 0);
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

void X11Connection::processEvents() {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  const int64_t fresh = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kFreshEvents).count();
  int64_t last = lastRead_.load(std::memory_order_relaxed);
  // One thread reads; the others, and calls soon after, take what is queued.
  const bool read = now - last >= fresh && lastRead_.compare_exchange_strong(last, now, std::memory_order_relaxed);
  const auto next = read ? xcb_poll_for_event : xcb_poll_for_queued_event;
  while (XcbReply<xcb_generic_event_t> event{next(connection_)}) {
    // The top bit only says the event was sent by a client.
    const uint8_t type = event->response_type & 0x7f;
    for (int kind = 0; kind < 2; ++kind) {
      if (noticeEvents_[kind] != 0 && type == noticeEvents_[kind]) ++notices_[kind];
    }
    if (isWindowChange(type)) ++notices_[int(Notice::Windows)];
    if (type == XCB_GE_GENERIC && pointerOpcode_ != 0 &&
        reinterpret_cast<const xcb_ge_generic_event_t*>(event.get())->extension == pointerOpcode_) {
      ++notices_[int(Notice::Pointer)];
    }
    if (type != XCB_CONFIGURE_NOTIFY) continue;
    if (reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window == root_) ++rootChanges_;
  }
}

std::shared_ptr<void> X11Connection::watchPointer() {
  if (pointerOpcode_ == 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(pointerWatchMutex_);
    if (pointerWatchers_++ == 0) {
      selectRawPointerEvents(connection_, root_, true);
      ++pointerWatchStarts_;
    }
  }
  return std::shared_ptr<void>(this, [this](void*) {
    std::lock_guard<std::mutex> lock(pointerWatchMutex_);
    if (--pointerWatchers_ == 0) {
      selectRawPointerEvents(connection_, root_, false);
      xcb_flush(connection_);
    }
  });
}

uint64_t X11Connection::pointerWatch() const {
  std::lock_guard<std::mutex> lock(pointerWatchMutex_);
  return pointerWatchers_ > 0 ? pointerWatchStarts_ : 0;
}

uint64_t X11Connection::notices(Notice kind) {
  processEvents();
  return notices_[int(kind)];
}

uint64_t X11Connection::rootChanges() {
  processEvents();
  return rootChanges_;
}

}  // namespace vumo::capture::x11
