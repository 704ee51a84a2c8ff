// The hotkey tab of the options page and the global hotkeys it registers.
#include "app/pages/settings_hotkeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/frame/global_hotkeys.h"
#include "app/hotkey_map.h"
#include "app/pages/settings_page.h"
#include "frame_api/settings_model.h"

namespace vx::app {

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setToolTip(QStringLiteral("Systemweiter Hotkey"));
}

void THotKeyEdit::SetHotKey(int Value) {
    value_ = Value;
    setText(ShortcutText(Value));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int modifiers = int(event->modifiers());
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        SetHotKey(0);
        emit changed();
        return;
    }
    const int value = ShortcutValueFromQtKey(key, modifiers);
    if (value == 0) return;  // a modifier alone, or a key without a virtual key
    SetHotKey(value);
    emit changed();
}

void TSettingsPage::buildHotkeysTab(QWidget* tab) {
    auto* grid = new QGridLayout(tab);
    for (int i = 0; i < 4; ++i) {
        auto* combo = new QComboBox(tab);
        combo->setObjectName(QStringLiteral("cmbAction%1").arg(i + 1));
        combo->addItems(HotKeyActionItems(true));
        auto* edit = new THotKeyEdit(tab);
        edit->setObjectName(QStringLiteral("hkHotKey%1").arg(i + 1));
        cmbAction[size_t(i)] = combo;
        hkHotKey[size_t(i)] = edit;
        grid->addWidget(new QLabel(QStringLiteral("Hotkey %1:").arg(i + 1), tab), i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(combo, i, 2);
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this] { if (!loading_) btnAcceptHotkeys->setEnabled(true); });
        connect(edit, &THotKeyEdit::changed, this, [this] { btnAcceptHotkeys->setEnabled(true); });
    }
    btnAcceptHotkeys = new QPushButton(QStringLiteral("Hotkeys übernehmen"), tab);
    btnAcceptHotkeys->setObjectName(QStringLiteral("btnAcceptHotkeys"));
    btnAcceptHotkeys->setEnabled(false);
    connect(btnAcceptHotkeys, &QPushButton::clicked, this, [this] { btnAcceptHotkeysClick(); });
    grid->addWidget(btnAcceptHotkeys, 4, 2);
    grid->setRowStretch(5, 1);
}

void TSettingsPage::RegisterHotkeys() {
    // A combination another program holds stays without effect, silently.
    for (int id = 1; id <= 4; ++id) {
        const int value = hkHotKey[size_t(id - 1)]->HotKey();
        if (value != 0) hotkeys_->Register(id, value);
    }
}

void TSettingsPage::UnregisterHotkeys() { hotkeys_->UnregisterAll(); }

void TSettingsPage::btnAcceptHotkeysClick() {
    UnregisterHotkeys();
    RegisterHotkeys();
    btnAcceptHotkeys->setEnabled(false);
    TQuillmarkSettings& settings = frame_.Settings();
    for (size_t i = 0; i < 4; ++i) {
        settings.HotKey[i] = hkHotKey[i]->HotKey();
        settings.HotKeyAction[i] = cmbAction[i]->currentIndex();
    }
}

void TSettingsPage::ExecuteHotkey(int Id) {
    const size_t box = (Id >= 1 && Id <= 4) ? size_t(Id - 1) : 0;
    const int action = cmbAction[box]->currentIndex();
    if (action >= 1 && action <= 6 && Hooks.ExecuteHotkeyAction) Hooks.ExecuteHotkeyAction(action);
}

void TSettingsPage::applyHotkeySettings(const TQuillmarkSettings& settings) {
    UnregisterHotkeys();
    for (size_t i = 0; i < 4; ++i) {
        hkHotKey[i]->SetHotKey(settings.HotKey[i]);
        const int action = settings.HotKeyAction[i];
        cmbAction[i]->setCurrentIndex(action < cmbAction[i]->count() ? action : -1);
    }
    btnAcceptHotkeys->setEnabled(false);
}

void TSettingsPage::collectHotkeySettings(TQuillmarkSettings& settings) const {
    for (size_t i = 0; i < 4; ++i) {
        settings.HotKey[i] = hkHotKey[i]->HotKey();
        settings.HotKeyAction[i] = cmbAction[i]->currentIndex();
    }
}

}  // namespace vx::app
