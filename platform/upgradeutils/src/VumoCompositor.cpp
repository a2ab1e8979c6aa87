#include "VumoCompositor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLibrary>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Vumo {
namespace Upgrade {

namespace {

// libxcb is already in the process (Qt's xcb platform uses it); binding it by name keeps the library
// free of a link-time X dependency, so it still loads on other platforms.
struct XcbFunctions
{
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_selection_owner) getSelectionOwner = nullptr;
    decltype(&xcb_get_selection_owner_reply) getSelectionOwnerReply = nullptr;

    bool complete() const
    {
        return connect && hasError && disconnect && internAtom && internAtomReply && getSelectionOwner
            && getSelectionOwnerReply;
    }
};

const XcbFunctions &xcbFunctions()
{
    static const XcbFunctions functions = [] {
        QLibrary library(QStringLiteral("xcb"), 1);
        XcbFunctions f;
        f.connect = reinterpret_cast<decltype(f.connect)>(library.resolve("xcb_connect"));
        f.hasError = reinterpret_cast<decltype(f.hasError)>(library.resolve("xcb_connection_has_error"));
        f.disconnect = reinterpret_cast<decltype(f.disconnect)>(library.resolve("xcb_disconnect"));
        f.internAtom = reinterpret_cast<decltype(f.internAtom)>(library.resolve("xcb_intern_atom"));
        f.internAtomReply =
            reinterpret_cast<decltype(f.internAtomReply)>(library.resolve("xcb_intern_atom_reply"));
        f.getSelectionOwner =
            reinterpret_cast<decltype(f.getSelectionOwner)>(library.resolve("xcb_get_selection_owner"));
        f.getSelectionOwnerReply = reinterpret_cast<decltype(f.getSelectionOwnerReply)>(
            library.resolve("xcb_get_selection_owner_reply"));
        return f;
    }();
    return functions;
}

// A compositing manager announces itself by owning the selection _NET_WM_CM_S<screen>.
bool x11CompositingManagerRunning()
{
    const XcbFunctions &xcb = xcbFunctions();
    if (!xcb.complete())
        return false;
    int screen = 0;
    xcb_connection_t *connection = xcb.connect(nullptr, &screen);
    bool running = false;
    if (!xcb.hasError(connection)) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *atom =
            xcb.internAtomReply(connection, xcb.internAtom(connection, 0, name.size(), name.constData()), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t *owner =
                xcb.getSelectionOwnerReply(connection, xcb.getSelectionOwner(connection, atom->atom), nullptr);
            running = owner && owner->owner != XCB_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb.disconnect(connection);
    return running;
}

} // namespace

bool isCompositingActive()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return x11CompositingManagerRunning();
    // Wayland compositors always blend; frame-buffer and off-screen platforms have nothing behind.
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa")
        || platform == QLatin1String("windows");
}

} // namespace Upgrade
} // namespace Vumo
