#include "app/frame/browser_window_sources.h"

#include <xcb/xcb.h>

#include <QFileInfo>

#include <cstdlib>
#include <cstring>

#include "platform/process_snapshot.h"

namespace vx::app {

using vx::cleaning::BrowserWindowKinds;
using vx::cleaning::TBrowserWindowKind;
using vx::cleaning::TTopWindow;

struct TX11WindowSource::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t clientList = XCB_NONE;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    ~Connection() {
        if (xcb) xcb_disconnect(xcb);
    }
};

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return value;
}

// A property's bytes; nothing when the window or the property is missing.
struct Property {
    xcb_get_property_reply_t* reply = nullptr;
    ~Property() { std::free(reply); }
    bool ok() const { return reply && reply->type != XCB_NONE; }
    const char* data() const { return static_cast<const char*>(xcb_get_property_value(reply)); }
    int length() const { return xcb_get_property_value_length(reply); }
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t what) {
    return xcb_get_property(c, 0, w, what, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
}

void take(xcb_connection_t* c, xcb_get_property_cookie_t cookie, Property& out) {
    xcb_generic_error_t* error = nullptr;
    out.reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
}

}  // namespace

TX11WindowSource::TX11WindowSource(const std::string& Display) : display_(Display) { connect(); }

TX11WindowSource::~TX11WindowSource() = default;

bool TX11WindowSource::connect() {
    conn_.reset();
    auto conn = std::make_unique<Connection>();
    int screen = 0;
    conn->xcb = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screen);
    if (!conn->xcb || xcb_connection_has_error(conn->xcb)) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn->xcb));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    conn->root = it.data->root;
    conn->clientList = atom(conn->xcb, "_NET_CLIENT_LIST");
    conn->netWmName = atom(conn->xcb, "_NET_WM_NAME");
    conn->utf8 = atom(conn->xcb, "UTF8_STRING");
    conn_ = std::move(conn);
    return true;
}

bool TX11WindowSource::Connected() const { return conn_ && !xcb_connection_has_error(conn_->xcb); }

std::vector<TTopWindow> TX11WindowSource::TopLevelWindows() {
    std::vector<TTopWindow> out;
    if (!Connected() && !connect()) return out;
    xcb_connection_t* c = conn_->xcb;

    std::vector<xcb_window_t> windows;
    Property list;
    take(c, xcb_get_property(c, 0, conn_->root, conn_->clientList, XCB_ATOM_WINDOW, 0, 1u << 16), list);
    if (list.ok() && list.reply->format == 32) {
        const auto* ids = reinterpret_cast<const xcb_window_t*>(list.data());
        windows.assign(ids, ids + list.length() / 4);
    } else {
        // No window manager keeps a list: the mapped children of the root are the windows.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, conn_->root), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            const int n = xcb_query_tree_children_length(tree);
            std::vector<xcb_get_window_attributes_cookie_t> cookies;
            for (int i = 0; i < n; ++i) cookies.push_back(xcb_get_window_attributes(c, children[i]));
            for (int i = 0; i < n; ++i) {
                xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, cookies[size_t(i)], nullptr);
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) windows.push_back(children[i]);
                std::free(a);
            }
            std::free(tree);
        }
    }

    // All questions first, then the answers: one round trip for the whole list.
    struct Asked {
        xcb_get_property_cookie_t wmClass, netName, wmName;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t w : windows)
        asked.push_back({askProperty(c, w, XCB_ATOM_WM_CLASS), askProperty(c, w, conn_->netWmName),
                         askProperty(c, w, XCB_ATOM_WM_NAME)});
    for (size_t i = 0; i < windows.size(); ++i) {
        Property wmClass, netName, wmName;
        take(c, asked[i].wmClass, wmClass);
        take(c, asked[i].netName, netName);
        take(c, asked[i].wmName, wmName);
        if (!wmClass.ok() && !netName.ok() && !wmName.ok()) continue;  // gone meanwhile
        TTopWindow window;
        window.Id = windows[i];
        if (wmClass.ok()) {
            const QByteArray bytes(wmClass.data(), wmClass.length());
            const QList<QByteArray> parts = bytes.split('\0');
            window.Instance = QString::fromLocal8Bit(parts.value(0));
            window.Class = QString::fromLocal8Bit(parts.value(1));
        }
        if (netName.ok() && netName.reply->type == conn_->utf8)
            window.Title = QString::fromUtf8(netName.data(), netName.length());
        else if (wmName.ok())
            window.Title = wmName.reply->type == conn_->utf8 ? QString::fromUtf8(wmName.data(), wmName.length())
                                                            : QString::fromLatin1(wmName.data(), wmName.length());
        out.push_back(window);
    }
    return out;
}

std::vector<TTopWindow> TProcessWindowSource::TopLevelWindows() {
    std::vector<TTopWindow> out;
    std::vector<vx::platform::ProcessEntry> processes;
    if (!vx::platform::userProcessSnapshot(processes)) return out;
    for (const vx::platform::ProcessEntry& process : processes) {
        const QString program = QFileInfo(QString::fromLocal8Bit(process.path.c_str())).fileName();
        for (const TBrowserWindowKind& kind : BrowserWindowKinds()) {
            if (!kind.ProgramNames.contains(program)) continue;
            TTopWindow window;
            window.Id = uint64_t(process.pid);
            window.Instance = window.Class = kind.Classes.value(0);
            window.Title = kind.TitleWord.isEmpty() ? QString::fromLatin1(kind.Name) : kind.TitleWord;
            out.push_back(window);
            break;
        }
    }
    return out;
}

std::unique_ptr<IWindowSource> DefaultWindowSource() {
    // A Wayland session's own windows are not X clients; its browsers are found by process.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if ((!wayland || !*wayland) && display && *display) {
        auto x11 = std::make_unique<TX11WindowSource>();
        if (x11->Connected()) return x11;
    }
    return std::make_unique<TProcessWindowSource>();
}

}  // namespace vx::app
