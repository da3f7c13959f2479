/*
 * Sets and reads X11 window properties over Qt's own xcb connection. Both public functions ask
 * Connection first and do nothing, or return no value, when Qt is not running on X11. A missing
 * reply from the server is handled the same way.
 */
#include "app/gui/X11Window.h"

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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb replies are allocated with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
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
    // xcb buffers requests; without the flush this one could stay unsent for a while.
    xcb_flush(c);
}

std::optional<QPoint> WindowSystemPosition(const QWidget& window)
{
    xcb_connection_t* c = Connection();
    // winId() would create a native window, so a widget that has none yet is turned away first.
    if (!c || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    // Geometry is relative to the parent, which may be a window manager's frame, so only its root
    // is used. A frame at 100,50 holding the window at 4,24 gives 104,74.
    const Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

} // namespace velmora
