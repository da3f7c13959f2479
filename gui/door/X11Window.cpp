/*
 * Speaks to the X server over the connection Qt already holds, to set a window state, start a move
 * and read a position. The public functions first ask for that connection and give up without it.
 * Questions block until their reply arrives, while one-way requests are flushed at the end so that
 * they do not linger in the output buffer.
 */
#include "gui/door/X11Window.h"

#include <QGuiApplication>
#include <QWidget>

#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace velmora {

namespace {

xcb_connection_t* Connection()
{
    // Null before the application object exists, and on a platform plugin other than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, so they need free() and not
// delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name)
{
    // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back
    // when the request failed, not when the name is unused.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Whether the running window manager says it supports `atom` (_NET_SUPPORTED on the root).
bool WindowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    // A property that is not set answers with format 0, which counts as not supported.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes 4 on the wire: 240 bytes are 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == atom)
            return true;
    }
    return false;
}

} // namespace

void SetSkipTaskbar(QWidget& window)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    // Append, so states Qt puts there at show() (ABOVE for a topmost window) are kept.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(c);
}

bool StartWindowSystemMove(QWidget& window, QPoint pressedAt)
{
    xcb_connection_t* c = Connection();
    // The attribute is tested before winId(), which would otherwise create the native window just
    // to answer.
    if (!c || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, id), nullptr));
    // The button may have come up since the press. A move started then would have no release to
    // end it, and the window would stick to the pointer.
    if (!pointer || !(pointer->mask & XCB_BUTTON_MASK_1))
        return false;
    const xcb_atom_t moveResize = Atom(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE || !WindowManagerSupports(c, pointer->root, moveResize))
        return false;

    // The press gave this client an implicit grab; the window manager needs the pointer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = moveResize;
    // X counts device pixels; Qt's coordinates are scaled by the screen's ratio.
    const qreal ratio = window.devicePixelRatioF();
    // At a ratio of 1.5 a press at (101, 40) is sent as (152, 60).
    event.data.data32[0] = static_cast<uint32_t>(qRound(pressedAt.x() * ratio));
    event.data.data32[1] = static_cast<uint32_t>(qRound(pressedAt.y() * ratio));
    event.data.data32[2] = 8; // _NET_WM_MOVERESIZE_MOVE
    event.data.data32[3] = 1; // the left button
    event.data.data32[4] = 1; // asked by a normal application
    // Window managers listen for such requests on the root window with these two masks. True means
    // the request was sent, not that the move has begun.
    xcb_send_event(c, 0, pointer->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

std::optional<QPoint> WindowSystemPosition(const QWidget& window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    // A window manager may put the window inside a frame of its own, which makes the geometry
    // relative to that frame. So only the root is taken from it, and the window's (0, 0) is
    // translated to root coordinates, in device pixels.
    const Reply<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

} // namespace velmora
