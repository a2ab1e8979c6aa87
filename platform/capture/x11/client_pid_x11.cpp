#include "capture/x11/client_pid_x11.h"

#include <xcb/res.h>

#include <optional>

#include "capture/x11/pending_reply_x11.h"
#include "capture/x11/window_catalog_x11.h"

namespace vumo::capture::x11 {

namespace {

using PendingClientIds =
    PendingReply<xcb_res_query_client_ids_reply_t, xcb_res_query_client_ids_cookie_t, xcb_res_query_client_ids_reply>;

bool serverKnowsClientIds(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
  return extension && extension->present;
}

int32_t pidOf(PendingClientIds& pending) {
  const auto reply = pending.take();
  if (!reply) return 0;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
    if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    if (xcb_res_client_id_value_value_length(it.data) != 1) continue;
    return static_cast<int32_t>(*xcb_res_client_id_value_value(it.data));
  }
  return 0;
}

}  // namespace

void fillMissingPids(xcb_connection_t* c, std::vector<ClientWindow>& windows) {
  std::vector<std::optional<PendingClientIds>> requests(windows.size());
  bool asked = false;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].pid > 0) continue;
    if (!asked && !serverKnowsClientIds(c)) return;
    asked = true;
    // The server answers for the connection that created the resource: the client's own window id.
    const xcb_res_client_id_spec_t spec{windows[i].client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    requests[i].emplace(c, xcb_res_query_client_ids(c, 1, &spec));
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    if (requests[i]) windows[i].pid = pidOf(*requests[i]);
  }
}

}  // namespace vumo::capture::x11
