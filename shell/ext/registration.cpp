#include "shell/ext/registration.h"

#include "platform/registry.h"
#include "platform/system_info.h"
#include "shell/ext/file_manager_actions.h"

namespace vx::shell {
namespace {

namespace reg = platform::registry;

const std::string& clsidText() {
    static const std::string text = GuidToString(CLSID_SimpleShlExt);
    return text;
}

// The class and handler keys go to the registering user's classes, which the merged classes root
// shows first: the file-manager actions that bring the menu are that user's too, so an ordinary
// user registers for himself, and a machine-wide registration that someone left in the machine's
// classes neither blocks that nor is changed by it.
constexpr reg::RootKey kClassesRoot = reg::HKEY_CURRENT_USER;
constexpr const char* kClassesPrefix = "Software\\Classes\\";
constexpr size_t kClassesDepth = 2;  // "Software\Classes" itself is never pruned

std::string classesPath(const std::string& path) { return kClassesPrefix + path; }

std::string handlerListOf(const char* type) {
    return classesPath(std::string(type) + "\\shellex\\ContextMenuHandlers");
}

// Writes the handler key "Vellumtrex Rirozere" below the handler list of a type.
bool writeHandler(const char* type) {
    reg::Key list, handler;
    if (reg::createKey(kClassesRoot, handlerListOf(type),
                       reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY, list) != reg::ERROR_SUCCESS)
        return false;
    if (reg::createKey(list, kHandlerName, reg::KEY_SET_VALUE, handler) != reg::ERROR_SUCCESS)
        return false;
    return reg::setString(handler, "", clsidText()) == reg::ERROR_SUCCESS;
}

bool removeHandler(const char* type) {
    reg::Key list;
    if (reg::openKey(kClassesRoot, handlerListOf(type),
                     reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY, list) != reg::ERROR_SUCCESS)
        return false;
    return reg::deleteKey(list, kHandlerName) == reg::ERROR_SUCCESS;
}

reg::Status deleteTreeIfPresent(const std::string& path) {
    const reg::Status status = reg::deleteTree(reg::Key::root(kClassesRoot), path);
    return status == reg::ERROR_FILE_NOT_FOUND ? reg::ERROR_SUCCESS : status;
}

reg::Status writeDefault(const std::string& path, const std::string& value, reg::Key* out = nullptr) {
    reg::Key key;
    reg::Status status =
        reg::createKey(kClassesRoot, path, reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY, key);
    if (status == reg::ERROR_SUCCESS) status = reg::setString(key, "", value);
    if (out) *out = key;
    return status;
}

std::string classKey() { return classesPath("CLSID\\" + clsidText()); }
std::string scriptHandlerKey(const char* type) {
    return classesPath(std::string(type) + "\\ShellEx\\ContextMenuHandlers\\" +
                       kScriptHandlerName);
}

// The class registration and the second pair of handler keys, written anew each time.
reg::Status runScriptRegister(const std::string& libraryPath) {
    reg::Status status = deleteTreeIfPresent(classKey());
    reg::Key cls;
    if (status == reg::ERROR_SUCCESS) status = writeDefault(classKey(), "Rirozere Kontext", &cls);
    reg::Key inproc;
    if (status == reg::ERROR_SUCCESS)
        status = reg::createKey(cls, "InprocServer32", reg::KEY_SET_VALUE, inproc);
    if (status == reg::ERROR_SUCCESS) status = reg::setString(inproc, "", libraryPath);
    if (status == reg::ERROR_SUCCESS) status = reg::setString(inproc, "ThreadingModel", "Apartment");
    for (const char* type : {"*", "Directory"}) {
        if (status != reg::ERROR_SUCCESS) break;
        status = deleteTreeIfPresent(scriptHandlerKey(type));
        if (status == reg::ERROR_SUCCESS) status = writeDefault(scriptHandlerKey(type), clsidText());
    }
    return status;
}

reg::Status runScriptUnregister() {
    reg::Status status = deleteTreeIfPresent(classKey());
    for (const char* type : {"*", "Directory"}) {
        const reg::Status s = deleteTreeIfPresent(scriptHandlerKey(type));
        if (status == reg::ERROR_SUCCESS) status = s;
    }
    return status;
}

// Container keys this registration had to make on a system that had none of them go again when
// they are left empty; a key that holds anything of anybody stays.
void pruneEmptyKeys(reg::RootKey root, std::string path, size_t keepDepth) {
    auto depth = [](const std::string& p) {
        size_t n = 1;
        for (char c : p) n += c == '\\';
        return n;
    };
    while (!path.empty() && depth(path) > keepDepth) {
        reg::Key key;
        if (reg::openKey(root, path, reg::KEY_READ, key) != reg::ERROR_SUCCESS) return;
        reg::KeyInfo info;
        if (reg::queryInfo(key, info) != reg::ERROR_SUCCESS || info.subKeys || info.values) return;
        key.close();
        if (reg::deleteKey(reg::Key::root(root), path) != reg::ERROR_SUCCESS) return;
        const auto cut = path.rfind('\\');
        path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    }
}

HRESULT fromStatus(reg::Status status) { return HRESULT_FROM_WIN32(status); }

}  // namespace

std::string HostProgramBeside(const std::string& libraryPath) {
    const auto slash = libraryPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : libraryPath.substr(0, slash);
    return folder + "/" + kHostProgramName;
}

HRESULT RegisterServer(const std::string& libraryPath) {
    // The approval list is a machine key, written by an elevated registration only; on this
    // system nobody else makes it, so it is created. An ordinary user's registration goes without
    // it: nothing here reads it, and the user's own keys and actions are all the menu needs.
    if (platform::isAdministrator()) {
        reg::Key approved;
        if (reg::createKey(reg::HKEY_LOCAL_MACHINE, kApprovedKey, reg::KEY_SET_VALUE, approved) !=
                reg::ERROR_SUCCESS ||
            reg::setString(approved, clsidText(), "Vellumtrex Rirozere Shell Extension") !=
                reg::ERROR_SUCCESS)
            return E_ACCESSDENIED;
    }
    if (!writeHandler("*") || !writeHandler("Directory")) return E_ACCESSDENIED;
    const reg::Status script = runScriptRegister(libraryPath);
    if (script != reg::ERROR_SUCCESS) return fromStatus(script);
    if (!InstallFileManagerActions(HostProgramBeside(libraryPath))) return E_ACCESSDENIED;
    return S_OK;
}

HRESULT UnregisterServer() {
    reg::Key approved;
    if (reg::openKey(reg::HKEY_LOCAL_MACHINE, kApprovedKey, reg::KEY_SET_VALUE, approved) ==
        reg::ERROR_SUCCESS)
        reg::deleteValue(approved, clsidText());
    approved.close();
    // The actions go first: without them no file manager reaches a library being removed.
    const bool actionsRemoved = RemoveFileManagerActions();
    if (!removeHandler("*") || !removeHandler("Directory")) return E_ACCESSDENIED;
    const reg::Status script = runScriptUnregister();

    pruneEmptyKeys(reg::HKEY_LOCAL_MACHINE, kApprovedKey, 1);
    for (const char* type : {"*", "Directory"})
        pruneEmptyKeys(kClassesRoot, handlerListOf(type), kClassesDepth);
    pruneEmptyKeys(kClassesRoot, classesPath("CLSID"), kClassesDepth);

    if (script != reg::ERROR_SUCCESS) return fromStatus(script);
    return actionsRemoved ? S_OK : E_ACCESSDENIED;
}

}  // namespace vx::shell
