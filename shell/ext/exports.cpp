// The four exports of the in-process server and its class factory.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "shell/ext/registration.h"
#include "shell/ext/shell_ext_com.h"
#include "shell/ext/shred_shl_ext.h"

#define VXSHELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace vx::shell {
namespace {

// One factory for the one class; it lives as long as the library and keeps no count of its own
// beyond the server locks.
class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IUnknown || riid == IID_IClassFactory)) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override {
        ModuleLock();
        return 2;
    }
    uint32_t Release() override {
        ModuleUnlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Nothing on this system aggregates the extension.
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) CShredderShlExt();
        if (!object) return E_OUTOFMEMORY;
        object->AddRef();
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override {
        if (lock) ModuleLock();
        else ModuleUnlock();
        return S_OK;
    }
};

ClassFactory g_factory;

std::string libraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&libraryPath), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string();
}

}  // namespace
}  // namespace vx::shell

using namespace vx::shell;

VXSHELL_EXPORT HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

VXSHELL_EXPORT HRESULT DllGetClassObject(const CLSID* rclsid, const IID* riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!rclsid || !riid) return E_INVALIDARG;
    if (!(*rclsid == CLSID_SimpleShlExt)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(*riid, ppv);
}

VXSHELL_EXPORT HRESULT DllRegisterServer() {
    const std::string path = libraryPath();
    if (path.empty()) return E_FAIL;
    return RegisterServer(path);
}

VXSHELL_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
