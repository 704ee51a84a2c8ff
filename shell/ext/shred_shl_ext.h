#pragma once
// CShredderShlExt: the context-menu logic of the extension. It takes the selection from the file
// manager, adds the submenu "Vellumtrex Rirozere" with its four commands, gives their help text,
// and for a chosen command writes the selection into a list file in the temporary folder and
// starts the helper Clickwarden with it (elevated for the "(Admin)" commands). It deletes, copies
// and wipes nothing itself.
#include <atomic>
#include <string>
#include <vector>

#include "shell/ext/shell_ext_com.h"

namespace vx::shell {

// The library's German string table.
enum : int {
    IDS_START_FAILED = 101,    // "Fehler beim Ausführen des Shredders"
    IDS_ERROR_CAPTION = 102,   // "Fehler"
    IDS_DELETE = 103,          // "&Auswahl sicher löschen"
    IDS_DELETE_ADMIN = 104,    // "&Auswahl sicher löschen (Admin)"
    IDS_MOVE = 105,            // "&Auswahl sicher verschieben"
    IDS_MOVE_ADMIN = 106,      // "&Auswahl sicher verschieben (Admin)"
    IDS_HELP = 107,            // "Vellumtrex Rirozere Kontextmenü"
    IDS_UNPASSABLE_PATH = 108, // a selected name that a line of the list file cannot carry
};
// The text of a string id (UTF-8); empty for an unknown id.
std::string LoadResString(int id);

// Pictures of the menu items (resource numbers; the action files show them as theme icons).
enum : int { IDB_PARENT = 207, IDB_DELETE = 208, IDB_MOVE = 210 };

constexpr const char* kMenuTitle = "Vellumtrex Rirozere";
constexpr uint32_t kCommandCount = 6;  // ids used: four commands, the separator, the parent

// The commands by offset; offset 2 is the separator, 5 the parent item.
struct MenuCommand {
    uint32_t offset;
    int captionId;
    const char* mode;  // first line of the list file
    bool elevated;
    int bitmap;
};
const std::vector<MenuCommand>& MenuCommands();
// The command of an offset, null for the separator, the parent and anything beyond.
const MenuCommand* CommandOfOffset(uintptr_t offset);

// The module's lock count: live objects and server locks (DllCanUnloadNow).
void ModuleLock();
void ModuleUnlock();
long ModuleLockCount();

class CShredderShlExt final : public IShellExtInit, public IContextMenu {
public:
    CShredderShlExt();
    ~CShredderShlExt();
    CShredderShlExt(const CShredderShlExt&) = delete;
    CShredderShlExt& operator=(const CShredderShlExt&) = delete;

    HRESULT QueryInterface(const IID& riid, void** ppv) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT Initialize(const char* folder, IDataObject* dataObject, void* programKey) override;
    HRESULT QueryContextMenu(HMENU menu, uint32_t indexMenu, uint32_t idCmdFirst,
                             uint32_t idCmdLast, uint32_t flags) override;
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(uintptr_t idCmd, uint32_t type, uint32_t* reserved, void* buffer,
                             uint32_t cchMax) override;

    const std::vector<std::string>& Selection() const { return selection_; }

    // A new empty list file "VXS" + hex digits + ".tmp" in the temporary folder, made by this
    // call alone (never an existing name) and readable by its owner only; its descriptor stays
    // open for writing in fd. False when none could be made. The helper makes its failure
    // lists the same way, with ".txt".
    static bool GetTempListFileName(const std::string& prefix, std::string& name, int& fd,
                                    const std::string& extension = ".tmp");
    // The helper below the main program's RootDir: the machine's key, else (not for an elevated
    // start) the user's own.
    static bool GetClickwardenPath(std::string& path, bool elevated = false);
    // Starts the helper with the list file; shows the start-failure box on the window when the
    // start fails (with wait: also when the elevation was refused). True when it was started.
    static bool RunClickwarden(InvokeWindow* window, const std::string& listPath, bool elevated,
                               bool wait);
    // The program must exist and open for reading. With elevated and wait, the start counts as
    // failed when the elevation launcher reports a refused or dismissed authorisation.
    static bool ShellExecuteHelper(const std::string& program, const std::string& parameter,
                                   int show, bool elevated, bool wait);

private:
    std::atomic<uint32_t> refs_{0};
    std::vector<std::string> selection_;
    int bitmaps_[3] = {0, 0, 0};
};

}  // namespace vx::shell
