#include "shell/ext/shell_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/percent_encoding.h"
#include "platform/registry.h"

namespace vx::shell {
namespace {

namespace reg = platform::registry;

// The selection as a data object.
class PathList final : public IDataObject {
public:
    explicit PathList(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    HRESULT QueryInterface(const IID& riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT DragQueryFileCount(uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<uint32_t>(paths_.size());
        return S_OK;
    }
    uint32_t DragQueryFile(uint32_t index, char* buffer, uint32_t size) override {
        if (index >= paths_.size()) return 0;
        const std::string& path = paths_[index];
        if (buffer && size > path.size()) std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<uint32_t>(path.size());
    }

private:
    std::vector<std::string> paths_;
};

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string base = cwd;
    std::string rest = path;
    while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
    return (base == "/" ? "" : base) + "/" + rest;
}

// Releases through the interface when the scope ends.
template <typename T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

}  // namespace

bool PathFromFileUri(const std::string& uri, std::string& path) {
    path.clear();
    static const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return false;
    const size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return false;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost") return false;
    const auto hex = platform::hexDigitValue;
    std::string out;
    for (size_t i = slash; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '?' || c == '#') return false;  // a query or fragment names no file
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 2 >= uri.size() || hex(uri[i + 1]) < 0 || hex(uri[i + 2]) < 0) return false;
        const char decoded = static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
        if (decoded == '\0') return false;
        out += decoded;
        i += 2;
    }
    path = std::move(out);
    return true;
}

std::string RegisteredLibraryPath() {
    reg::Key key;
    const std::string path = "CLSID\\" + GuidToString(CLSID_SimpleShlExt) + "\\InprocServer32";
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, path, reg::KEY_QUERY_VALUE, key) != reg::ERROR_SUCCESS)
        return {};
    std::string library;
    if (reg::getString(key, "", library) != reg::ERROR_SUCCESS) return {};
    return library;
}

HRESULT RunShellCommand(uint32_t verb, const std::vector<std::string>& paths, InvokeWindow* window,
                        std::string* error) {
    auto fail = [&](HRESULT hr, const std::string& why) {
        if (error) *error = why;
        return hr;
    };
    const std::string library = RegisteredLibraryPath();
    if (library.empty())
        return fail(CLASS_E_CLASSNOTAVAILABLE, "Die Kontextmenü-Erweiterung ist nicht registriert.");
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return fail(E_FAIL, "Die Kontextmenü-Erweiterung kann nicht geladen werden: " + library);
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow"));

    HRESULT hr = E_FAIL;
    {
        Ref<IClassFactory> factory;
        Ref<IShellExtInit> init;
        Ref<IContextMenu> menu;
        std::vector<std::string> absolutePaths;
        for (const std::string& p : paths) absolutePaths.push_back(absolute(p));
        PathList selection(std::move(absolutePaths));
        Menu contextMenu;
        constexpr uint32_t kFirstId = 1;
        if (!getClassObject)
            hr = fail(E_FAIL, "Die Bibliothek ist keine Kontextmenü-Erweiterung: " + library);
        else if (FAILED(hr = getClassObject(&CLSID_SimpleShlExt, &IID_IClassFactory,
                                            reinterpret_cast<void**>(&factory.p))))
            fail(hr, "Die Kontextmenü-Erweiterung bietet ihre Klasse nicht an.");
        else if (FAILED(hr = factory.p->CreateInstance(nullptr, IID_IShellExtInit,
                                                       reinterpret_cast<void**>(&init.p))) ||
                 FAILED(hr = init.p->QueryInterface(IID_IContextMenu,
                                                    reinterpret_cast<void**>(&menu.p))))
            fail(hr, "Die Kontextmenü-Erweiterung kann nicht erzeugt werden.");
        else if (FAILED(hr = init.p->Initialize(nullptr, &selection, nullptr)))
            fail(hr, "Es ist nichts ausgewählt.");
        else if (FAILED(hr = menu.p->QueryContextMenu(&contextMenu, 0, kFirstId, kFirstId + 0x7FFF,
                                                      CMF_NORMAL)))
            fail(hr, "Das Kontextmenü kann nicht aufgebaut werden.");
        else if (verb >= HRESULT_CODE(hr))
            hr = fail(E_INVALIDARG, "Unbekannter Befehl " + std::to_string(verb) + ".");
        else {
            CMINVOKECOMMANDINFO info;
            info.fMask = CMIC_MASK_NOASYNC;
            info.hwnd = window;
            info.lpVerb = MAKEINTRESOURCEA(verb);
            // A refusal of the command has been shown by the extension itself.
            hr = menu.p->InvokeCommand(&info);
        }
    }
    // The library stays loaded: a started helper is reaped by a thread running its code, and the
    // host ends right after the command anyway.
    (void)canUnloadNow;
    return hr;
}

}  // namespace vx::shell
