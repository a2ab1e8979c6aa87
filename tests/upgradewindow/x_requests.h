#pragma once

#include <cstdint>
#include <memory>

namespace vumo::test {
class XConnection;
}

namespace windowtest {

// The test's own connection to the shared X session.
vumo::test::XConnection &xConnection();

// Asks the window manager to close a client window, as its close button or Alt+F4 would.
void requestWindowManagerClose(uint32_t window);

// While alive, owns the selection by which a compositing manager announces itself, so that the
// session counts as composited.
class CompositorAnnouncement
{
public:
    CompositorAnnouncement();
    ~CompositorAnnouncement();
    CompositorAnnouncement(const CompositorAnnouncement &) = delete;
    CompositorAnnouncement &operator=(const CompositorAnnouncement &) = delete;

    bool owned() const;

private:
    uint32_t owner_ = 0;
};

} // namespace windowtest
