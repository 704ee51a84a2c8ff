// The options of the options page that change the system or the desktop: the context menu, the
// swap cleared at shutdown, and the logon starts of the main program and the task starter.
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <dlfcn.h>

#include "app/logon_entries.h"
#include "app/pages/settings_page.h"
#include "app/swap_clearing.h"
#include "base/quillmark_constants.h"
#include "base/registry.h"
#include "shell/ext/file_manager_actions.h"
#include "shell/ext/registration.h"
#include "shell/ext/shell_ext_com.h"

namespace vx::app {

namespace {

const QString kShellLibrary = QStringLiteral("libVXShredderShellExt.so");

QString programFileOf(const TSettingsPageHooks& hooks, const IMainFrame& frame) {
    return hooks.ProgramFile ? hooks.ProgramFile() : frame.Folders().ProgramFolder + QStringLiteral("Quillmark");
}

}  // namespace

bool TSettingsPage::IsShellExtensionRegistered() {
    try {
        vx::base::TRegistry registry(vx::base::KEY_READ);
        registry.SetRootKey(vx::base::HKEY_CLASSES_ROOT);
        if (!registry.KeyExists(QStringLiteral("\\Directory\\ShellEx\\ContextMenuHandlers\\") +
                                QString::fromLatin1(vx::shell::kHandlerName)))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // The menu reaches the file managers only through their action files.
    for (const std::string& file : vx::shell::ActionFiles().all())
        if (!QFileInfo::exists(QString::fromStdString(file))) return false;
    return true;
}

bool TSettingsPage::SetShellExtensionRegistered(const QString& LibraryPath, bool Register) {
    // The library's own registration, called in this process: no helper program and no command
    // line in between.
    void* module = ::dlopen(QFile::encodeName(LibraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    auto call = reinterpret_cast<vx::shell::DllRegisterServerFn>(
        ::dlsym(module, Register ? "DllRegisterServer" : "DllUnregisterServer"));
    const bool called = call && call() == 0;
    ::dlclose(module);
    // Success only when the state that is now found is the one asked for.
    return called && IsShellExtensionRegistered() == Register;
}

bool TSettingsPage::askForRights(const QString& Action) {
    if (frame_.IsAdmin()) return true;
    const int answer = frame_.AskQuestion(QStringLiteral(
        "Um diese Funktionen ausführen zu können, benötigt Vellumtrex Rirozere "
        "<b>Administratorrechte</b>!'<br><br>Soll Vellumtrex Rirozere mit Administratorrechten "
        "neu gestartet werden?"));
    if (answer == vx::ui::mrYes) frame_.RestartElevatedFor(Action);
    return false;
}

void TSettingsPage::cbKontextMenueClick() {
    if (refusedInPortable(cbKontextMenue)) return;
    // The menu is the user's own (the file managers' action files in the user's data folder):
    // no administrator rights are asked for.
    applyContextMenu(cbKontextMenue->isChecked());
}

void TSettingsPage::applyContextMenu(bool Register) {
    if (SetShellExtensionRegistered(frame_.Folders().ProgramFolder + kShellLibrary, Register)) {
        frame_.ShowInfoMessage(
            Register ? QStringLiteral("Das Menü für Vellumtrex Rirozere wurde erfolgreich in das "
                                      "Betriebssystem integriert")
                     : QStringLiteral("Das Menü für Vellumtrex Rirozere wurde erfolgreich aus dem "
                                      "Betriebssystem entfernt"));
    } else {
        frame_.ShowErrorMessage(
            QStringLiteral("Fehler beim Versuch Änderungen am Kontextmenü durchzuführen"));
    }
    cbKontextMenue->setChecked(IsShellExtensionRegistered());
}

bool TSettingsPage::ReadClearPageFileAtShutdown() { return vx::app::ReadClearPageFileAtShutdown(); }

void TSettingsPage::cbOverwriteNTClick() {
    if (refusedInPortable(cbOverwriteNT)) return;
    if (!askForRights(vx::base::ElevActionOPF)) return;
    applyClearSwap(cbOverwriteNT->isChecked());
}

void TSettingsPage::applyClearSwap(bool On) {
    QString error;
    if (SetClearPageFileAtShutdown(On, programFileOf(Hooks, frame_), &error)) {
        frame_.ShowInfoMessage(
            QStringLiteral("Option für Überschreiben der Auslagerungsdatei wurde erfolgreich geändert"));
    } else {
        frame_.ShowErrorMessage(error);
    }
    cbOverwriteNT->setChecked(ReadClearPageFileAtShutdown());
}

void TSettingsPage::btnRunAsWindowsTaskClick() {
    if (refusedInPortable(btnRunAsWindowsTask)) return;
    toggleLogonEntry(true);
}

void TSettingsPage::btnRunJobtenderAsWindowsTaskClick() {
    if (refusedInPortable(btnRunJobtenderAsWindowsTask)) return;
    toggleLogonEntry(false);
}

void TSettingsPage::toggleLogonEntry(bool MainProgram) {
    // The user's own autostart entry: no rights needed, so the change is made at once.
    const QString name = MainProgram ? MainProgramLogonName : TaskStarterLogonName;
    const bool present = IsLogonEntryPresent(name);
    if (present) {
        if (RemoveLogonEntry(name))
            frame_.ShowInfoMessage(
                MainProgram ? QStringLiteral("Vellumtrex Rirozere wird <b>nicht mehr bei der "
                                             "Anmeldung</b> gestartet")
                            : QStringLiteral("Vellumtrex Rirozere - Aufgabenstarter wird nicht mehr "
                                             "bei der Anmeldung gestartet"));
    } else {
        const TLogonEntry entry =
            MainProgram
                ? TLogonEntry{name, QStringLiteral("Vellumtrex Rirozere"), programFileOf(Hooks, frame_),
                              {QStringLiteral("-hide")}}
                : TLogonEntry{name, QStringLiteral("Vellumtrex Rirozere - Aufgabenstarter"),
                              frame_.Folders().ProgramFolder + QStringLiteral("Jobtender8"),
                              {QStringLiteral("-hide")}};
        if (WriteLogonEntry(entry))
            frame_.ShowInfoMessage(
                MainProgram ? QStringLiteral("Vellumtrex Rirozere wird <b>jetzt automatisch</b> bei "
                                             "der Anmeldung gestartet")
                            : QStringLiteral("Vellumtrex Rirozere - Aufgabenstarter wird jetzt "
                                             "automatisch bei der Anmeldung gestartet"));
    }
    UpdateWindowsTaskButtons(MainProgram, !MainProgram);
}

void TSettingsPage::UpdateWindowsTaskButtons(bool MainProgram, bool TaskStarter) {
    if (MainProgram)
        btnRunAsWindowsTask->setText(MainProgramLogonCaption(IsLogonEntryPresent(MainProgramLogonName)));
    // The caption asks for the same entry the button makes.
    if (TaskStarter)
        btnRunJobtenderAsWindowsTask->setText(
            TaskStarterLogonCaption(IsLogonEntryPresent(TaskStarterLogonName)));
}

}  // namespace vx::app
