// The window covers the screen to the device pixel on X: xcb, what Qt cannot do there.
#include "platform/screen_cover.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace tirabel::platform {

namespace {

// xcb hands out replies allocated with malloc.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The monitors of the X screen under `root`, in device pixels. A server without RandR 1.5
// (monitors came with it) has one screen for Qt as well: the root window's rectangle.
std::vector<QRect> x_monitors(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<QRect> monitors;
    // A request of an extension the server lacks would close the connection: ask first.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr && randr->present) {
        ReplyPtr<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            ReplyPtr<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
                connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
            if (reply) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                     xcb_randr_monitor_info_next(&it))
                    monitors.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
            }
        }
    }
    if (monitors.empty()) {
        ReplyPtr<xcb_get_geometry_reply_t> whole(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
        if (whole) monitors.emplace_back(0, 0, whole->width, whole->height);
    }
    return monitors;
}

// Whether a window manager runs on the X screen under `root`: it then sizes a full-screen
// window itself, to the device pixel, once it has mapped it.
bool window_manager_runs(xcb_connection_t* connection, xcb_window_t root) {
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    ReplyPtr<xcb_get_property_reply_t> check(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return check && xcb_get_property_value_length(check.get()) > 0;
}

}  // namespace

void cover_screen_exactly(QWidget& window) {
    if (!window.isWindow() || !window.isVisible()) return;
    // Only a window laid out over a whole screen, as Qt sees it.
    QScreen* screen = nullptr;
    for (QScreen* candidate : QGuiApplication::screens())
        if (candidate->geometry() == window.geometry()) screen = candidate;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!screen || !x11 || !x11->connection()) return;
    // At a whole scale Qt's sizes are exact. Until a window manager has made the window full
    // screen its size differs all the same, and a resize of ours then would make it a normal
    // window (weston's, through Xwayland, in one start of eight).
    const qreal scale = screen->devicePixelRatio();
    if (scale == std::round(scale)) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    // The answer comes after every request Qt has made on this connection: it is the size Qt
    // gave the window, or the one a window manager has given it since.
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry || window_manager_runs(connection, geometry->root)) return;
    const std::optional<QRect> wanted = device_rect_of_screen(screen->geometry(), screen->devicePixelRatio(),
                                                              x_monitors(connection, geometry->root));
    if (!wanted || wanted->size() == QSize(geometry->width, geometry->height)) return;
    // The size alone: Qt has put the window at the screen's origin, which is the same in
    // device pixels, and to a window manager that has framed the window a position would
    // mean the frame's.
    const uint32_t size[] = {static_cast<uint32_t>(wanted->width()), static_cast<uint32_t>(wanted->height())};
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection);
}

}  // namespace tirabel::platform
