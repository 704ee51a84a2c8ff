#pragma once
// The options page's hotkeys as values and keys: a shortcut value holds the key's virtual-key
// code in its low 13 bits and 8192 (Shift), 16384 (Ctrl), 32768 (Alt) above; 0 is no hotkey. The
// global grab needs the X modifier mask and keysym of a value, the hotkey fields the value of a
// key typed there. No window here.
#include <QString>

#include <cstdint>

namespace vx::app {

constexpr int ShortcutShift = 8192;
constexpr int ShortcutCtrl = 16384;
constexpr int ShortcutAlt = 32768;
constexpr int ShortcutKeyMask = 0x1FFF;

// The hotkey registration's flags: Shift 4, Ctrl 2, Alt 1.
int HotKeyModifiers(int ShortcutValue);
inline int HotKeyVirtualKey(int ShortcutValue) { return ShortcutValue & ShortcutKeyMask; }

// X's modifier bits of a value (ShiftMask 1, ControlMask 4, Mod1Mask 8).
unsigned XModifierMask(int ShortcutValue);
// The keysym of a virtual-key code; 0 for a key without one.
uint32_t VirtualKeyToKeysym(int VirtualKey);

// The value of a key typed into a hotkey field: Qt's key and modifiers (Qt::KeyboardModifiers as
// int); 0 for a key that has no virtual-key code or is a modifier alone.
int ShortcutValueFromQtKey(int QtKey, int QtModifiers);
// The text a hotkey field shows for a value ("Strg+Alt+F9"; empty for 0).
QString ShortcutText(int ShortcutValue);

}  // namespace vx::app
