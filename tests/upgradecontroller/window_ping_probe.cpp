#include "window_ping_probe.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>

namespace {

uint32_t internAtom(xcb_connection_t *connection, const std::string &name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

WindowPingProbe::WindowPingProbe(uint32_t window, int limitMs) : window(window), limitMs(limitMs)
{
    connection = xcb_connect(nullptr, nullptr);
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    protocols = internAtom(connection, "WM_PROTOCOLS");
    ping = internAtom(connection, "_NET_WM_PING");
    // Qt sends the answer to the root window for those selecting its structure events.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    thread = std::thread([this] { run(); });
}

WindowPingProbe::~WindowPingProbe()
{
    stop();
    xcb_disconnect(connection);
}

WindowPingProbe::Result WindowPingProbe::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    return result;
}

void WindowPingProbe::run()
{
    for (uint32_t serial = 1; !stopping; ++serial) {
        int elapsedMs = 0;
        if (pingOnce(serial, &elapsedMs)) {
            ++result.answered;
        } else if (elapsedMs < limitMs) {
            // Stopped before the limit was up. Tests stop once the window is gone, which the X server
            // may not have heard yet: the GUI thread, blocked in the join, has not flushed the request.
            return;
        } else if (windowExists()) {
            ++result.late;
        } else {
            return; // closed: nobody left to answer
        }
        result.slowestMs = std::max(result.slowestMs, elapsedMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool WindowPingProbe::windowExists()
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

bool WindowPingProbe::pingOnce(uint32_t serial, int *elapsedMs)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = serial; // the time stamp field, echoed back
    message.data.data32[2] = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    while ((*elapsedMs = elapsed()) < limitMs && !stopping) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
            const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && reply->type == protocols
                && reply->data.data32[0] == ping && reply->data.data32[1] == serial;
            std::free(event);
            if (answer) {
                *elapsedMs = elapsed();
                return true;
            }
        }
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, 20);
    }
    return false;
}
