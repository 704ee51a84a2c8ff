#include "app/frame/global_hotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "app/hotkey_map.h"

namespace vx::app {

namespace {

xcb_connection_t* connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The first keycode whose keyboard mapping carries the keysym.
unsigned keycodeOf(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr),
        &std::free);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < per; ++i)
            if (syms[code * per + i] == keysym) return unsigned(first + code);
    return 0;
}

// NumLock (Mod2) and CapsLock (Lock) change nothing for the user; the grab holds in each state.
constexpr unsigned kLockVariants[] = {0u, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr unsigned kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

void ungrab(xcb_connection_t* c, unsigned keycode, unsigned modifiers) {
    const xcb_window_t root = rootWindow(c);
    for (unsigned lock : kLockVariants)
        xcb_ungrab_key(c, xcb_keycode_t(keycode), root, uint16_t(modifiers | lock));
    xcb_flush(c);
}

}  // namespace

TGlobalHotkeys::TGlobalHotkeys(std::function<void(int)> OnHotkey, QObject* parent)
    : QObject(parent), onHotkey_(std::move(OnHotkey)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TGlobalHotkeys::~TGlobalHotkeys() {
    UnregisterAll();
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TGlobalHotkeys::Register(int Id, int ShortcutValue) {
    Unregister(Id);
    xcb_connection_t* c = connection();
    if (!c || HotKeyVirtualKey(ShortcutValue) == 0) return false;
    const uint32_t keysym = VirtualKeyToKeysym(HotKeyVirtualKey(ShortcutValue));
    const unsigned keycode = keysym ? keycodeOf(c, keysym) : 0;
    if (keycode == 0) return false;
    const unsigned modifiers = XModifierMask(ShortcutValue);
    const xcb_window_t root = rootWindow(c);
    bool refused = false;
    for (unsigned lock : kLockVariants) {
        // A checked request: a combination another client holds comes back as an error here
        // instead of reaching the error handler of the whole connection.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, uint16_t(modifiers | lock), xcb_keycode_t(keycode),
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        ungrab(c, keycode, modifiers);
        return false;
    }
    grabs_[Id] = {keycode, modifiers};
    return true;
}

void TGlobalHotkeys::Unregister(int Id) {
    const auto it = grabs_.find(Id);
    if (it == grabs_.end()) return;
    if (xcb_connection_t* c = connection()) ungrab(c, it->second.keycode, it->second.modifiers);
    grabs_.erase(it);
}

void TGlobalHotkeys::UnregisterAll() {
    while (!grabs_.empty()) Unregister(grabs_.begin()->first);
}

bool TGlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (grabs_.empty() || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    for (const auto& [id, grab] : grabs_) {
        if (key->detail == grab.keycode && (key->state & kRelevant) == grab.modifiers) {
            const int which = id;
            // After the event: the action may show boxes and run an event loop of its own.
            QMetaObject::invokeMethod(
                this, [this, which] { if (onHotkey_) onHotkey_(which); }, Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

}  // namespace vx::app
