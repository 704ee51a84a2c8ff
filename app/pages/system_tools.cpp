#include "app/pages/system_tools.h"

#include <QFile>
#include <QStandardPaths>

#include "platform/process.h"

namespace vx::app {

const std::vector<TSystemTool>& SystemToolTable() {
    using C = TToolCandidate;
    static const std::vector<TSystemTool> table = {
        {"rundll32.exe ", "shell32.dll,Control_RunDLL appwiz.cpl",
         {C{"gnome-software", {}}, C{"plasma-discover", {}}, C{"synaptic-pkexec", {}}}},
        {"cleanmgr", "", {C{"baobab", {}}, C{"filelight", {}}}},
        {"cmd", "",
         {C{"x-terminal-emulator", {}}, C{"gnome-terminal", {}}, C{"konsole", {}},
          C{"xfce4-terminal", {}}, C{"xterm", {}}}},
        {"compmgmt.msc", "", {C{"gnome-logs", {}}, C{"ksystemlog", {}}}},
        {"control", "",
         {C{"gnome-control-center", {}}, C{"systemsettings", {}}, C{"xfce4-settings-manager", {}}}},
        {"diskmgmt.msc", "", {C{"gnome-disks", {}}, C{"partitionmanager", {}}, C{"gparted", {}}}},
        {"taskschd.msc", "", {}},
        {"dfrgui", "", {}},
        {"rundll32.exe", "shell32.dll,Control_RunDLL firewall.cpl",
         {C{"gufw", {}}, C{"firewall-config", {}}}},
        {"rundll32.exe", "devmgr.dll DeviceManager_Execute",
         {C{"hardinfo", {}}, C{"kinfocenter", {}}}},
        {"inetcpl.cpl", "", {}},
        {"mdsched", "", {}},
        {"msinfo32", "", {C{"hardinfo", {}}, C{"kinfocenter", {}}}},
        {"perfmon.msc", "",
         {C{"gnome-system-monitor", {}}, C{"plasma-systemmonitor", {}},
          C{"xfce4-taskmanager", {}}}},
        {"rundll32.exe", "shell32.dll,Control_RunDLL powercfg.cpl",
         {C{"gnome-control-center", {"power"}}, C{"xfce4-power-manager-settings", {}}}},
        {"regedit.exe", "", {C{"dconf-editor", {}}}},
        {"notepad.exe", "",
         {C{"gnome-text-editor", {}}, C{"gedit", {}}, C{"kate", {}}, C{"kwrite", {}},
          C{"mousepad", {}}, C{"xed", {}}}},
        {"rundll32.exe", "shell32.dll,Control_RunDLL sysdm.cpl,,4",
         {C{"timeshift-launcher", {}}, C{"timeshift-gtk", {}}}},
        {"mmc.exe", " services.msc /s", {}},
        {"rstrui.exe", "", {C{"timeshift-launcher", {}}, C{"timeshift-gtk", {}}}},
        {"psr.exe", "", {C{"simplescreenrecorder", {}}, C{"vokoscreenNG", {}}}},
        {"SnippingTool.exe", "",
         {C{"gnome-screenshot", {"--interactive"}}, C{"spectacle", {}},
          C{"xfce4-screenshooter", {}}}},
        {"quickassist.exe", "", {C{"remmina", {}}, C{"krdc", {}}}},
    };
    return table;
}

const std::vector<TSystemToolAction>& SystemToolActions() {
    static const std::vector<TSystemToolAction> actions = {
        {"acProgrammeEntfernen", "Programme entfernen / ändern", 0},
        {"acDatentraegerbereinigung", "Datenträgerbereinigung", 1},
        {"acEingabeaufforderung", "Eingabeaufforderung", 2},
        {"acComputerVerwaltung", "Computerverwaltung", 3},
        {"acDatentraegerverwaltung", "Datenträgerverwaltung", 5},
        {"acFirewall", "Firewall", 8},
        {"acGeraetemanager", "Gerätemanager", 9},
        {"acSpeicherdiagnose", "Speicherdiagnose", 11},
        {"acSysteminformation", "Systeminformation", 12},
        {"acEnergieoptionen", "Energieoptionen", 14},
        {"acRegistryEditor", "Einstellungseditor", 15},
        {"acNotepad", "Texteditor", 16},
        {"acComputerSchutz", "Computerschutz", 17},
        {"acDienste", "Dienste", 18},
        {"acSystemwiederherstellung", "Systemwiederherstellung", 19},
        {"acSchrittaufzeichnung", "Schrittaufzeichnung", 20},
        {"acSnippingTool", "Bildschirmfoto", 21},
        {"acRemotehilfe", "Remotehilfe", 22},
    };
    return actions;
}

QString SystemToolFailureText(int Index, const QString& Caption) {
    const auto& table = SystemToolTable();
    if (Index < 0 || Index >= int(table.size()) || table[size_t(Index)].Candidates.empty())
        return QStringLiteral("Für \"%1\" gibt es unter Linux kein entsprechendes Programm; "
                              "die Schaltfläche startet nichts.")
            .arg(Caption);
    QStringList names;
    for (const TToolCandidate& candidate : table[size_t(Index)].Candidates)
        if (!names.contains(candidate.Program)) names << candidate.Program;
    bool installed = false;
    for (const QString& name : names)
        installed = installed || !QStandardPaths::findExecutable(name).isEmpty();
    if (installed)
        return QStringLiteral("\"%1\" ließ sich nicht starten.").arg(Caption);
    return QStringLiteral("Für \"%1\" ist keines dieser Programme installiert: %2.")
        .arg(Caption, names.join(QStringLiteral(", ")));
}

bool RunSystemTool(int Index) {
    const auto& table = SystemToolTable();
    if (Index < 0 || Index >= int(table.size())) return false;
    for (const TToolCandidate& candidate : table[size_t(Index)].Candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.Program);
        if (program.isEmpty()) continue;
        std::vector<std::string> args;
        for (const QString& arg : candidate.Arguments) args.push_back(arg.toStdString());
        return vx::platform::startProgram(QFile::encodeName(program).toStdString(), args).isValid();
    }
    return false;
}

}  // namespace vx::app
