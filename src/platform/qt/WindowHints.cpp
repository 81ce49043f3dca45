#include "platform/qt/WindowHints.h"

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSurfaceFormat>
#include <QSysInfo>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace platform::qt {
namespace {

// A reply of xcb, freed with free() as xcb wants.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window's _NET_WM_STATE holds `state` already.
bool holds(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t state) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == state) return true;
    return false;
}

// The X connection of the application, or none (offscreen, Wayland; the
// offscreen platform answers too, without a connection).
xcb_connection_t* connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The pixel value of `colour` in the visual `id` of the X server: each of
// red, green and blue scaled to the bits of its mask. Nothing for a visual
// that is not TrueColor (no colour map is asked for).
std::optional<std::uint32_t> pixelOf(xcb_connection_t* c, xcb_visualid_t id, const QColor& colour) {
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                const xcb_visualtype_t& v = *visual.data;
                if (v.visual_id != id) continue;
                if (v._class != XCB_VISUAL_CLASS_TRUE_COLOR && v._class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return std::nullopt;
                const auto scaled = [](int value, std::uint32_t mask) {
                    if (!mask) return std::uint32_t(0);
                    const int shift = std::countr_zero(mask);
                    const std::uint32_t top = mask >> shift;
                    return (std::uint32_t(value) * top / 255u) << shift;
                };
                return scaled(colour.red(), v.red_mask) | scaled(colour.green(), v.green_mask) |
                       scaled(colour.blue(), v.blue_mask);
            }
    return std::nullopt;
}

// What Qt chooses a window's visual by: its screen, the colour and alpha
// sizes asked for, and its kind of surface.
using VisualKey = std::tuple<QString, int, int, int, int, int>;

}  // namespace

void keepOffTheTaskbar(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = xcb_window_t(window->winId());
    // Atoms are the X server's: asked for once.
    static const xcb_atom_t property = atomNamed(c, "_NET_WM_STATE");
    static const xcb_atom_t skipTaskbar = atomNamed(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (property == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    // An unmapped window states its wishes in the property itself; Qt adds
    // its own states to what it finds there when it maps the window. An X
    // window shown for the first time holds none of ours (nothing to ask
    // the server); one shown again may have kept it.
    const char* const askedOn = "quorvelOffTheTaskbar";
    const bool shownBefore = window->property(askedOn).toULongLong() == id;
    window->setProperty(askedOn, qulonglong(id));
    if (!shownBefore || !holds(c, id, property, skipTaskbar))
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, property, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(c);
}

void standForTheWholeProgram(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return;
    const xcb_window_t root = screen->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &root);
    xcb_flush(c);
}

void fillBeforeItsFirstPaint(QWidget* window, const QColor& colour) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = xcb_window_t(window->winId());
    const QWindow* platformWindow = window->windowHandle();
    if (!platformWindow) return;
    // The visual of the window: Qt chooses it by the screen and the format
    // asked for (colour and alpha sizes; a window that paints through
    // OpenGL apart), so the server is asked once for each such kind of
    // window, not at each show (each busy state's wait window is a new X
    // window of the same kind).
    const QSurfaceFormat f = platformWindow->requestedFormat();
    const QScreen* screen = platformWindow->screen();
    const VisualKey kind{screen ? screen->name() : QString(),
                         f.redBufferSize(),
                         f.greenBufferSize(),
                         f.blueBufferSize(),
                         f.alphaBufferSize(),
                         int(platformWindow->surfaceType())};
    static std::map<VisualKey, xcb_visualid_t> visuals;
    auto visual = visuals.find(kind);
    if (visual == visuals.end()) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
        if (!attributes) return;
        visual = visuals.emplace(kind, attributes->visual).first;
    }
    // The pixel of a colour in a visual, worked out once from what the
    // server told at the connection.
    static std::map<std::pair<xcb_visualid_t, QRgb>, std::optional<std::uint32_t>> pixels;
    const auto key = std::pair(visual->second, colour.rgb());
    auto pixel = pixels.find(key);
    if (pixel == pixels.end()) pixel = pixels.emplace(key, pixelOf(c, visual->second, colour)).first;
    if (!pixel->second) return;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &*pixel->second);
    xcb_flush(c);
}

bool showBeforeItsFirstPaint(QWidget* window, const QImage& picture) {
    xcb_connection_t* c = connection();
    if (!c || !window || picture.isNull()) return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_setup_t* setup = xcb_get_setup(c);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!attributes) return false;
    // The window's depth and the layout of its pixels: only the common one,
    // 24 bits of red, green and blue in 32-bit pixels of the client's byte
    // order, as QImage::Format_RGB32 holds them.
    std::uint8_t depth = 0;
    const xcb_visualtype_t* visual = nullptr;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem && !visual; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem && !visual; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual) {
                    visual = v.data;
                    depth = d.data->depth;
                    break;
                }
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || (depth != 24 && depth != 32) ||
        visual->red_mask != 0xff0000u || visual->green_mask != 0xff00u || visual->blue_mask != 0xffu)
        return false;
    bool bits32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) bits32 = f.data->bits_per_pixel == 32;
    const bool clientLsbFirst = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!bits32 || (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != clientLsbFirst) return false;

    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const auto width = std::uint16_t(image.width()), height = std::uint16_t(image.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands of rows that each fit a request of the core protocol.
    const int rowBytes = int(width) * 4;
    const int rowsPerRequest = std::max(1, 200000 / rowBytes);
    for (int top = 0; top < int(height); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, int(height) - top);
        QByteArray band;
        band.reserve(rowBytes * rows);
        for (int y = top; y < top + rows; ++y)
            band.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, std::uint16_t(rows), 0, std::int16_t(top), 0,
                      depth, std::uint32_t(band.size()), reinterpret_cast<const std::uint8_t*>(band.constData()));
    }
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window keeps the pixmap as long as it needs it.
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

}  // namespace platform::qt
