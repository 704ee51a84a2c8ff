#pragma once
// The hotkey field of the options page: takes one key with any of Shift, Ctrl and Alt (also a key
// alone) and holds it as a shortcut value (app/hotkey_map.h); Backspace or Delete alone clear it.
#include <QLineEdit>

namespace vx::app {

class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);
    int HotKey() const { return value_; }
    void SetHotKey(int Value);

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab belongs to the field too: it is a key a hotkey may use.
    bool focusNextPrevChild(bool) override { return false; }

private:
    int value_ = 0;
};

}  // namespace vx::app
