#pragma once
// Hotkeys of the whole X session: each one a key grab on the root window (with and without
// NumLock and CapsLock, which X counts as modifiers), reported when pressed wherever the focus is
// and also while the main window is hidden. Without an X display (Wayland alone, offscreen) no
// grab is made and registering answers False.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <map>

namespace vx::app {

class TGlobalHotkeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TGlobalHotkeys(std::function<void(int)> OnHotkey, QObject* parent = nullptr);
    ~TGlobalHotkeys() override;

    // Grabs the shortcut value under Id (1..4), replacing what Id held. False when there is no X
    // display, the key has no keycode, or another client holds the combination.
    bool Register(int Id, int ShortcutValue);
    void Unregister(int Id);
    void UnregisterAll();
    bool IsRegistered(int Id) const { return grabs_.count(Id) != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        unsigned keycode;
        unsigned modifiers;
    };
    std::function<void(int)> onHotkey_;
    std::map<int, Grab> grabs_;
};

}  // namespace vx::app
