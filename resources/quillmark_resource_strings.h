#pragma once
// The German texts of the main program and of the shared units, in one place. Code names a text by
// its identifier here and never writes the text itself, so that another text set changes the
// language without touching code. Add new texts below, grouped by where they are shown.
//
// Texts are UTF-8.

namespace vx::res {

// ---- Task types (task planner: frequency and application choices) ------------------------------
inline constexpr const char* sTaskFrequencyOneShot = "Einmalig";
inline constexpr const char* sTaskFrequencyHourly = "Stündlich";
inline constexpr const char* sTaskFrequencyDaily = "Täglich";
inline constexpr const char* sTaskFrequencyWeekly = "Wöchentlich";
inline constexpr const char* sTaskFrequencyWindowstart = "Start";
inline constexpr const char* sTaskApplicationShredder = "Rirozere";
inline constexpr const char* sTaskApplicationDovevode5 = "Rirozere";
inline constexpr const char* sTaskApplicationOrvane = "Orvane";
inline constexpr const char* sTaskApplicationKestrid = "Kestrid";
inline constexpr const char* sTaskApplicationJobtender = "Jobtender";
inline constexpr const char* sTaskApplicationScheduler = "Scheduler";

// ---- Windows disk clean-up handlers (plug-in actions "SAGE_0" .. "SAGE_16") ---------------------
inline constexpr const char* sCleanupActiveSetupTemp = "Alte Setup Dateien";
inline constexpr const char* sCleanupContentIndexer = "Katalog des Indexierungsdienstes";
inline constexpr const char* sCleanupDownloadedProgramFiles = "Heruntergeladene Programmdateien";
inline constexpr const char* sCleanupOldChkDsk = "Alte Checkdisk Dateien";
inline constexpr const char* sCleanupPreviousInstallations = "Vorherige Windows Installationen";
inline constexpr const char* sCleanupServicePack = "Service Packs";
inline constexpr const char* sCleanupSetupLogs = "Setup Logdateien";
inline constexpr const char* sCleanupMemoryDump = "Speicherabbild Systemfehler";
inline constexpr const char* sCleanupMinidump = "Speicherabbild (Minidump) Systemfehler";
inline constexpr const char* sCleanupRestorePoints = "Systemwiederherstellungspunkte";
inline constexpr const char* sCleanupTemporarySetup = "Temporäre Setup Dateien";
inline constexpr const char* sCleanupThumbnails = "Miniaturbilder";
inline constexpr const char* sCleanupUpdate = "Nicht benötigte Update Dateien";
inline constexpr const char* sCleanupUpgradeDiscarded = "Nach System-Upgrade nicht mehr benötigte Dateien";
inline constexpr const char* sCleanupErrorReporting = "Windows Fehlerreport-Dateien";
inline constexpr const char* sCleanupUpgradeLogs = "Protokolldateien Windows Upgrade";
inline constexpr const char* sCleanupAll =
    "Beseitigt alle Logs, Kataloge, Altdateien, Zwischendateien, Update und Upgrade-Dateien";

// ---- Plug-ins page and tree profiles ---------------------------------------------------------
// The profile name written for the built-in id "CONST1".
inline constexpr const char* sTreeProfileStandard = "Standard";
// The caption of the plug-in leaf that powers the computer off after a run.
inline constexpr const char* sShutdownSystem = "Shutdown System";
inline constexpr const char* sPluginsHelpPanel =
    "Plug-Ins sind mächtige Werkzeuge, mit deren Hilfe eine fast unerschöpliche Anzahl an "
    "Funktionen ausgeführt werden kann. Mit Hilfe des <b>Plug-In Editors</b> können forgeschrittene "
    "Anwender Vellumtrex Rirozere mühelos erweitern.";
inline constexpr const char* sErrorWord = "Fehler";

}  // namespace vx::res
