// A drag source in a process of its own, as a file manager is one: it drags
// one file over an X window by the XDND protocol, proposes the action it is
// given, hands the file's URL over when the target asks for it, and reports
// on standard output what the target answered, a line each:
//
//   status <accepted 0|1> <action atom name>     for each XdndStatus
//   finished <accepted 0|1> <action atom name>   for the XdndFinished
//
// then ends (status 0; 2 when no finish came within 60 seconds, 1 for a
// wrong call). No XdndActionList is offered: the proposed action is the only
// one. Usage:
//
//   xdnd_source <target window id> <root x> <root y> <file URL> <Copy|Move>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

xcb_connection_t* c = nullptr;

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string nameOf(xcb_atom_t a) {
    if (a == XCB_ATOM_NONE) return "None";
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    std::string name = r ? std::string(xcb_get_atom_name_name(r), std::size_t(xcb_get_atom_name_name_length(r))) : "?";
    std::free(r);
    return name;
}

void sendClientMessage(xcb_window_t to, xcb_atom_t type, const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = to;
    e.type = type;
    for (int i = 0; i < 5; ++i) e.data.data32[i] = data[i];
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: xdnd_source <window> <root x> <root y> <file URL> <Copy|Move>\n");
        return 1;
    }
    const auto target = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const auto x = std::uint32_t(std::atoi(argv[2]));
    const auto y = std::uint32_t(std::atoi(argv[3]));
    const std::string uriList = std::string(argv[4]) + "\r\n";
    const std::string action = std::string("XdndAction") + argv[5];

    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;

    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = atom("XdndSelection"), uriType = atom("text/uri-list"), targets = atom("TARGETS");
    const xcb_atom_t enter = atom("XdndEnter"), position = atom("XdndPosition"), status = atom("XdndStatus");
    const xcb_atom_t drop = atom("XdndDrop"), finished = atom("XdndFinished"), proposed = atom(action.c_str());
    xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);

    // Enter, then the pointer at (x, y) and once more a pixel further: a
    // status answers each position.
    sendClientMessage(target, enter, {source, 5u << 24, uriType, 0, 0});
    sendClientMessage(target, position, {source, 0, (x << 16) | y, XCB_CURRENT_TIME, proposed});
    int statuses = 0;
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), &std::free);
        if (!event) {
            if (xcb_connection_has_error(c)) return 1;
            struct timespec pause {
                0, 2'000'000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        const auto type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (m->type == status) {
                std::printf("status %u %s\n", m->data.data32[1] & 1u, nameOf(m->data.data32[4]).c_str());
                std::fflush(stdout);
                if (++statuses == 1)
                    sendClientMessage(target, position,
                                      {source, 0, ((x + 1) << 16) | (y + 1), XCB_CURRENT_TIME, proposed});
                else if (!dropped) {
                    dropped = true;
                    sendClientMessage(target, drop, {source, 0, XCB_CURRENT_TIME, 0, 0});
                }
            } else if (m->type == finished) {
                std::printf("finished %u %s\n", m->data.data32[1] & 1u, nameOf(m->data.data32[2]).c_str());
                std::fflush(stdout);
                return 0;
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
            xcb_selection_notify_event_t n{};
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = r->property == XCB_ATOM_NONE ? r->target : r->property;
            if (r->target == uriType) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, n.property, uriType, 8,
                                    std::uint32_t(uriList.size()), uriList.data());
            } else if (r->target == targets) {
                const xcb_atom_t offered[] = {targets, uriType};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, n.property, XCB_ATOM_ATOM, 32, 2, offered);
            } else {
                n.property = XCB_ATOM_NONE;
            }
            xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
            xcb_flush(c);
        }
    }
    return 2;
}
