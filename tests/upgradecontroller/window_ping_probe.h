#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct xcb_connection_t;

// Pings a window the way a window manager checks that a client still answers (_NET_WM_PING), from a
// thread and an X connection of its own, one ping after another until stopped. A window whose GUI
// thread is held up answers none of them. Pinging ends by itself once the window is gone.
class WindowPingProbe
{
public:
    struct Result {
        int answered = 0;
        int late = 0;          // not answered within the limit
        int slowestMs = 0;
    };

    explicit WindowPingProbe(uint32_t window, int limitMs = 1000);
    ~WindowPingProbe();
    WindowPingProbe(const WindowPingProbe &) = delete;
    WindowPingProbe &operator=(const WindowPingProbe &) = delete;

    // A ping still within its limit when stopped counts neither way.
    Result stop();

private:
    void run();
    bool pingOnce(uint32_t serial, int *elapsedMs);
    bool windowExists();

    const uint32_t window;
    const int limitMs;
    xcb_connection_t *connection = nullptr;
    uint32_t root = 0, protocols = 0, ping = 0;
    std::atomic<bool> stopping{false};
    Result result;
    std::thread thread;
};
