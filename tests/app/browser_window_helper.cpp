// Plays a browser on a test's X display: maps `count` top-level windows with the given WM_CLASS
// and title, says "mapped" on stdout, and destroys them when stdin says "destroy" ("destroyed").
// Anybody else asking a window to close (WM_DELETE_WINDOW) or destroying it is reported as
// "closed" and ends the helper with status 3, so a test sees whether its windows were touched.
//
//   browser_window_helper <instance> <class> <title> [count]
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_NONE);
    std::free(r);
    return a;
}

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string instance = argv[1], klass = argv[2], title = argv[3];
    const int count = argc > 4 ? std::atoi(argv[4]) : 1;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), deleteWindow = atom(c, "WM_DELETE_WINDOW"),
                     netWmName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING"),
                     netWmPid = atom(c, "_NET_WM_PID");
    std::string wmClass = instance;
    wmClass.push_back('\0');
    wmClass += klass;
    wmClass.push_back('\0');
    const uint32_t pid = uint32_t(getpid());

    std::vector<xcb_window_t> windows;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(20 + 10 * i), int16_t(20 + 10 * i),
                          200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmName, utf8, 8, uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c, w);
        windows.push_back(w);
    }
    xcb_flush(c);
    say("mapped");

    bool destroying = false;
    std::string input;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7F;
            bool closed = false;
            if (type == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                closed = message->type == protocols && message->data.data32[0] == deleteWindow;
            } else if (type == XCB_DESTROY_NOTIFY) {
                closed = !destroying;
            }
            std::free(event);
            if (closed) {
                say("closed");
                return 3;
            }
        }
        if (xcb_connection_has_error(c)) return 4;
        if (poll(fds, 2, -1) < 0) return 4;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            input.append(buffer, size_t(n));
            if (input.find("destroy") != std::string::npos && !destroying) {
                destroying = true;
                for (xcb_window_t w : windows) xcb_destroy_window(c, w);
                xcb_flush(c);
                // A round trip: the server has done it when the answer comes.
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                say("destroyed");
            }
        }
    }
}
