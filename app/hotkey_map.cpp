#include "app/hotkey_map.h"

#include <Qt>

#include <array>

namespace vx::app {

namespace {

struct KeyRow {
    int vk;
    uint32_t keysym;
    int qtKey;
    const char* text;
};

// Keys beyond letters, digits and function keys.
constexpr std::array<KeyRow, 22> kKeys{{
    {0x08, 0xff08, Qt::Key_Backspace, "Rück"},
    {0x09, 0xff09, Qt::Key_Tab, "Tab"},
    {0x0D, 0xff0d, Qt::Key_Return, "Eingabe"},
    {0x13, 0xff13, Qt::Key_Pause, "Pause"},
    {0x1B, 0xff1b, Qt::Key_Escape, "Esc"},
    {0x20, 0x0020, Qt::Key_Space, "Leer"},
    {0x21, 0xff55, Qt::Key_PageUp, "Bild auf"},
    {0x22, 0xff56, Qt::Key_PageDown, "Bild ab"},
    {0x23, 0xff57, Qt::Key_End, "Ende"},
    {0x24, 0xff50, Qt::Key_Home, "Pos1"},
    {0x25, 0xff51, Qt::Key_Left, "Links"},
    {0x26, 0xff52, Qt::Key_Up, "Nach oben"},
    {0x27, 0xff53, Qt::Key_Right, "Rechts"},
    {0x28, 0xff54, Qt::Key_Down, "Nach unten"},
    {0x2C, 0xff61, Qt::Key_Print, "Druck"},
    {0x2D, 0xff63, Qt::Key_Insert, "Einfg"},
    {0x2E, 0xffff, Qt::Key_Delete, "Entf"},
    {0x6A, 0xffaa, Qt::Key_Asterisk, "Num *"},
    {0x6B, 0xffab, Qt::Key_Plus, "Num +"},
    {0x6D, 0xffad, Qt::Key_Minus, "Num -"},
    {0x6E, 0xffae, Qt::Key_Period, "Num ,"},
    {0x6F, 0xffaf, Qt::Key_Slash, "Num /"},
}};

}  // namespace

int HotKeyModifiers(int ShortcutValue) {
    int flags = 0;
    if (ShortcutValue & ShortcutShift) flags |= 4;
    if (ShortcutValue & ShortcutCtrl) flags |= 2;
    if (ShortcutValue & ShortcutAlt) flags |= 1;
    return flags;
}

unsigned XModifierMask(int ShortcutValue) {
    unsigned mask = 0;
    if (ShortcutValue & ShortcutShift) mask |= 1u;  // ShiftMask
    if (ShortcutValue & ShortcutCtrl) mask |= 4u;   // ControlMask
    if (ShortcutValue & ShortcutAlt) mask |= 8u;    // Mod1Mask
    return mask;
}

uint32_t VirtualKeyToKeysym(int vk) {
    if (vk >= 'A' && vk <= 'Z') return uint32_t(vk - 'A' + 'a');  // the unshifted keysym
    if (vk >= '0' && vk <= '9') return uint32_t(vk);
    if (vk >= 0x60 && vk <= 0x69) return 0xffb0u + uint32_t(vk - 0x60);  // keypad digits
    if (vk >= 0x70 && vk <= 0x87) return 0xffbeu + uint32_t(vk - 0x70);  // F1..F24
    for (const KeyRow& row : kKeys)
        if (row.vk == vk) return row.keysym;
    return 0;
}

int ShortcutValueFromQtKey(int QtKey, int QtModifiers) {
    const bool keypad = QtModifiers & Qt::KeypadModifier;
    int vk = 0;
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) {
        vk = QtKey;
    } else if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) {
        vk = keypad ? 0x60 + (QtKey - Qt::Key_0) : QtKey;
    } else if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) {
        vk = 0x70 + (QtKey - Qt::Key_F1);
    } else if (QtKey == Qt::Key_Enter) {
        vk = 0x0D;
    } else {
        for (const KeyRow& row : kKeys)
            if (row.qtKey == QtKey) {
                // The operator keys count only on the keypad, as their virtual keys do.
                if (row.vk >= 0x6A && !keypad) return 0;
                vk = row.vk;
            }
    }
    if (vk == 0) return 0;
    int value = vk;
    if (QtModifiers & Qt::ShiftModifier) value |= ShortcutShift;
    if (QtModifiers & Qt::ControlModifier) value |= ShortcutCtrl;
    if (QtModifiers & Qt::AltModifier) value |= ShortcutAlt;
    return value;
}

QString ShortcutText(int ShortcutValue) {
    const int vk = HotKeyVirtualKey(ShortcutValue);
    if (vk == 0) return QString();
    QString text;
    if (ShortcutValue & ShortcutShift) text += QStringLiteral("Umschalt+");
    if (ShortcutValue & ShortcutCtrl) text += QStringLiteral("Strg+");
    if (ShortcutValue & ShortcutAlt) text += QStringLiteral("Alt+");
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return text + QChar(vk);
    if (vk >= 0x60 && vk <= 0x69) return text + QStringLiteral("Num %1").arg(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return text + QStringLiteral("F%1").arg(vk - 0x70 + 1);
    for (const KeyRow& row : kKeys)
        if (row.vk == vk) return text + QString::fromUtf8(row.text);
    return text + QStringLiteral("#%1").arg(vk);
}

}  // namespace vx::app
