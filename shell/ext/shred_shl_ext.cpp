#include "shell/ext/shred_shl_ext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/unicode.h"

namespace vx::shell {
namespace {

std::atomic<long> g_moduleLocks{0};

constexpr const char* kInstallKey = "Software\\Vellumtrex\\Quillmark";
constexpr const char* kHelperName = "Clickwarden";
constexpr size_t kMaxRootDirUnits = 260;  // with the terminating zero

// Exit codes of the elevation launcher for a dismissed or refused authorisation.
constexpr int kElevationDismissed = 126;
constexpr int kElevationRefused = 127;

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A line of the list file carries a path only when it holds no line break and is valid UTF-8
// (the helper reads the file as UTF-8 and splits it at CR and LF); anything else would reach the
// helper as another name, or as two.
bool passablePath(const std::string& path) {
    if (path.find_first_of("\r\n") != std::string::npos) return false;
    return platform::utf16ToUtf8(platform::utf8ToUtf16(path)) == path;
}

void showBox(InvokeWindow* window, const std::string& text) {
    const std::string caption = LoadResString(IDS_ERROR_CAPTION);
    if (window && window->messageBox) window->messageBox(window->context, text.c_str(),
                                                         caption.c_str(), MB_ICONERROR);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string LoadResString(int id) {
    switch (id) {
        case IDS_START_FAILED: return "Fehler beim Ausführen des Shredders";
        case IDS_ERROR_CAPTION: return "Fehler";
        case IDS_DELETE: return "&Auswahl sicher löschen";
        case IDS_DELETE_ADMIN: return "&Auswahl sicher löschen (Admin)";
        case IDS_MOVE: return "&Auswahl sicher verschieben";
        case IDS_MOVE_ADMIN: return "&Auswahl sicher verschieben (Admin)";
        case IDS_HELP: return "Vellumtrex Rirozere Kontextmenü";
        case IDS_UNPASSABLE_PATH:
            return "Der Name enthält einen Zeilenumbruch oder ungültige Zeichen und kann nicht an "
                   "den Shredder übergeben werden:\n";
        default: return {};
    }
}

const std::vector<MenuCommand>& MenuCommands() {
    static const std::vector<MenuCommand> commands = {
        {0, IDS_DELETE, "del", false, IDB_DELETE},
        {1, IDS_DELETE_ADMIN, "del", true, 0},
        {3, IDS_MOVE, "mov", false, IDB_MOVE},
        {4, IDS_MOVE_ADMIN, "mov", true, 0},
    };
    return commands;
}

const MenuCommand* CommandOfOffset(uintptr_t offset) {
    for (const auto& c : MenuCommands())
        if (c.offset == offset) return &c;
    return nullptr;
}

void ModuleLock() { ++g_moduleLocks; }
void ModuleUnlock() { --g_moduleLocks; }
long ModuleLockCount() { return g_moduleLocks.load(); }

CShredderShlExt::CShredderShlExt() {
    ModuleLock();
    bitmaps_[0] = IDB_PARENT;
    bitmaps_[1] = IDB_DELETE;
    bitmaps_[2] = IDB_MOVE;
}

CShredderShlExt::~CShredderShlExt() { ModuleUnlock(); }

HRESULT CShredderShlExt::QueryInterface(const IID& riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IShellExtInit)
        *ppv = static_cast<IShellExtInit*>(this);
    else if (riid == IID_IContextMenu)
        *ppv = static_cast<IContextMenu*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t CShredderShlExt::AddRef() { return ++refs_; }

uint32_t CShredderShlExt::Release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CShredderShlExt::Initialize(const char*, IDataObject* dataObject, void*) {
    if (!dataObject) return E_INVALIDARG;
    uint32_t count = 0;
    if (FAILED(dataObject->DragQueryFileCount(&count))) return E_INVALIDARG;
    selection_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Paths arrive whole, whatever their length: a cut path would name another file.
        const uint32_t length = dataObject->DragQueryFile(i, nullptr, 0);
        if (length == 0) continue;
        std::string path(length + 1, '\0');
        if (dataObject->DragQueryFile(i, path.data(), length + 1) != length) continue;
        path.resize(length);
        selection_.push_back(std::move(path));
    }
    return selection_.empty() ? E_INVALIDARG : S_OK;
}

HRESULT CShredderShlExt::QueryContextMenu(HMENU menu, uint32_t indexMenu, uint32_t idCmdFirst,
                                          uint32_t, uint32_t flags) {
    if (flags & CMF_DEFAULTONLY) return MAKE_HRESULT(0, 0, 0);
    if (!menu) return E_INVALIDARG;
    auto popup = std::make_shared<Menu>();
    uint32_t position = 0;
    for (uint32_t offset = 0; offset < 5; ++offset) {
        MenuItem item;
        item.id = idCmdFirst + offset;
        if (const MenuCommand* command = CommandOfOffset(offset)) {
            item.text = platform::utf8ToUtf16(LoadResString(command->captionId));
            item.bitmap = command->bitmap;
        } else {
            item.separator = true;
        }
        popup->InsertItem(position++, std::move(item));
    }
    MenuItem parent;
    parent.text = platform::utf8ToUtf16(kMenuTitle);
    parent.id = idCmdFirst + 5;
    parent.submenu = popup;
    parent.bitmap = IDB_PARENT;
    menu->InsertItem(indexMenu, std::move(parent));
    return MAKE_HRESULT(0, 0, kCommandCount);
}

HRESULT CShredderShlExt::GetCommandString(uintptr_t idCmd, uint32_t type, uint32_t*,
                                          void* buffer, uint32_t cchMax) {
    if (idCmd > 4 || (type != GCS_HELPTEXTW && type != GCS_HELPTEXTA)) return E_INVALIDARG;
    if (!buffer || cchMax == 0) return E_INVALIDARG;
    const std::string text = LoadResString(IDS_HELP);
    if (type == GCS_HELPTEXTW) {
        const std::u16string wide = platform::utf8ToUtf16(text);
        const size_t n = std::min<size_t>(wide.size(), cchMax - 1);
        auto* out = static_cast<char16_t*>(buffer);
        std::memcpy(out, wide.data(), n * sizeof(char16_t));
        out[n] = 0;
    } else {
        // The narrow form is the system's (UTF-8); a cut never splits a character.
        size_t n = std::min<size_t>(text.size(), cchMax - 1);
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        auto* out = static_cast<char*>(buffer);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return S_OK;
}

HRESULT CShredderShlExt::InvokeCommand(const CMINVOKECOMMANDINFO* info) {
    if (!info || !IS_INTRESOURCE(info->lpVerb)) return E_INVALIDARG;
    const MenuCommand* command = CommandOfOffset(reinterpret_cast<uintptr_t>(info->lpVerb));
    if (!command) return E_INVALIDARG;
    if (selection_.empty()) return S_OK;
    for (const std::string& path : selection_) {
        if (!passablePath(path)) {
            showBox(info->hwnd, LoadResString(IDS_UNPASSABLE_PATH) + path);
            return E_INVALIDARG;
        }
    }

    std::string listPath;
    int fd = -1;
    if (!GetTempListFileName("VXS_", listPath, fd)) return S_OK;
    std::string content = "\xEF\xBB\xBF";
    content += command->mode;
    content += "\r\n";
    for (const std::string& path : selection_) content += path + "\r\n";
    const bool written = writeAll(fd, content);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // An incomplete list would hand the helper a part of the selection as if it were all.
        ::unlink(listPath.c_str());
        return S_OK;
    }
    // A list nobody will read is not left behind with the user's paths in it.
    if (!RunClickwarden(info->hwnd, listPath, command->elevated,
                        (info->fMask & CMIC_MASK_NOASYNC) != 0))
        ::unlink(listPath.c_str());
    return S_OK;
}

bool CShredderShlExt::GetTempListFileName(const std::string& prefix, std::string& name, int& fd,
                                          const std::string& extension) {
    fd = -1;
    name.clear();
    std::string folder = platform::locationPath(platform::FolderLocation::Temp);
    if (folder.empty()) return false;
    if (folder.back() != '/') folder += '/';
    // As the system does: the first three characters of the prefix, up to four hex digits.
    const std::string stem = prefix.substr(0, 3);
    std::random_device random;
    const uint32_t start = random() & 0xFFFF;
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const uint32_t unique = ((start + i) & 0xFFFF);
        if (unique == 0) continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", unique);
        const std::string candidate = folder + stem + hex + extension;
        int made = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        if (made >= 0) {
            name = candidate;
            fd = made;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool CShredderShlExt::GetClickwardenPath(std::string& path, bool elevated) {
    namespace reg = platform::registry;
    path.clear();
    reg::Key key;
    // The machine's key first. A copy installed by a user for that user (no administrator ever
    // wrote the machine's key) is found through the user's own key, but only for the commands
    // that run with the user's rights: a key any program of the user can write never names what
    // is started with administrator rights.
    if (reg::openKey(reg::HKEY_LOCAL_MACHINE, kInstallKey, reg::KEY_QUERY_VALUE, key) != reg::ERROR_SUCCESS &&
        (elevated ||
         reg::openKey(reg::HKEY_CURRENT_USER, kInstallKey, reg::KEY_QUERY_VALUE, key) != reg::ERROR_SUCCESS))
        return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::queryValue(key, "RootDir", &type, &data) != reg::ERROR_SUCCESS) return false;
    if (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ) return false;
    const std::u16string units = platform::leBytesToUtf16(data.data(), data.size());
    std::u16string text = units.substr(0, units.find(u'\0'));
    if (text.size() + 1 > kMaxRootDirUnits || text.empty()) return false;
    std::string root = platform::utf16ToUtf8(text);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    path = root == "/" ? "/" + std::string(kHelperName) : root + "/" + kHelperName;
    return true;
}

bool CShredderShlExt::ShellExecuteHelper(const std::string& program, const std::string& parameter,
                                         int, bool elevated, bool wait) {
    const int probe = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
    ::close(probe);
    if (!regular) return false;

    std::string error;
    platform::ProcessObject process =
        elevated ? platform::startElevated(program, {parameter}, platform::ShowState::Normal, &error)
                 : platform::startProgram(program, {parameter}, platform::ShowState::Normal,
                                          folderOf(program), &error);
    if (!process.isValid()) return false;
    if (elevated && wait) {
        process.WaitFor(platform::kIpcInfinite);
        const auto code = process.exitCode();
        if (code && (*code == kElevationDismissed || *code == kElevationRefused)) return false;
    }
    return true;
}

bool CShredderShlExt::RunClickwarden(InvokeWindow* window, const std::string& listPath,
                                     bool elevated, bool wait) {
    std::string program;
    if (!GetClickwardenPath(program, elevated)) return false;
    if (ShellExecuteHelper(program, listPath, 1, elevated, wait)) return true;
    showBox(window, LoadResString(IDS_START_FAILED));
    return false;
}

}  // namespace vx::shell
