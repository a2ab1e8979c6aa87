#include "x_requests.h"

#include <vumo_test/x_connection.h>
#include <vumo_test/x_session.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace windowtest {

namespace {

constexpr const char *kCompositorSelection = "_NET_WM_CM_S0";

} // namespace

vumo::test::XConnection &xConnection()
{
    static vumo::test::XConnection connection(vumo::test::sharedXSession()->display());
    return connection;
}

void requestWindowManagerClose(uint32_t window)
{
    vumo::test::XConnection &x = xConnection();
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.atom("_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager: the user asked
    xcb_send_event(x.get(), 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x.get());
}

CompositorAnnouncement::CompositorAnnouncement()
{
    vumo::test::XConnection &x = xConnection();
    owner_ = xcb_generate_id(x.get());
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, owner_, x.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x.get(), owner_, x.atom(kCompositorSelection), XCB_CURRENT_TIME);
    xcb_flush(x.get());
}

CompositorAnnouncement::~CompositorAnnouncement()
{
    vumo::test::XConnection &x = xConnection();
    // Destroying the owner gives the selection up.
    xcb_destroy_window(x.get(), owner_);
    xcb_flush(x.get());
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr)); // round trip
}

bool CompositorAnnouncement::owned() const
{
    vumo::test::XConnection &x = xConnection();
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        x.get(), xcb_get_selection_owner(x.get(), x.atom(kCompositorSelection)), nullptr);
    const bool mine = reply && reply->owner == owner_;
    std::free(reply);
    return mine;
}

} // namespace windowtest
