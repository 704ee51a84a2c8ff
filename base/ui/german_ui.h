#pragma once
// The suite speaks German also where Qt itself writes the text (file dialogs, standard buttons,
// context menus of edit fields) and where it formats a date or a number.
class QCoreApplication;

namespace vx::ui {

// Loads Qt's own German translations into app and makes German the default locale; every file
// dialog is Qt's own and lists entries without opening them (entry_icons.h). Returns false
// when no translation file could be loaded (the texts of Qt stay English; dates are German anyway).
bool InstallGermanUi(QCoreApplication& app);

}  // namespace vx::ui
