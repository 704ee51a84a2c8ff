#pragma once
// The small component model the file-manager integration speaks: result codes, class and interface
// ids, the reference-counted interfaces of an in-process server (class factory, shell-extension
// initialisation, context menu), a data object that hands over the selected paths, a menu the
// extension fills, and the invoke information of a chosen command. The library, its host program
// and the tests include this one header, so both sides of the exports agree on every layout.
// Interfaces are abstract C++ classes (the same compiler builds every side); strings at the
// menu are UTF-16, paths are native (UTF-8 bytes).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::shell {

// ---- Result codes -----------------------------------------------------------------------------
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MAKE_HRESULT(uint32_t severity, uint32_t facility, uint32_t code) {
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | (code & 0xFFFFu));
}
constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFFu; }
// A registry or system error number as a failure code (0 stays S_OK).
constexpr HRESULT HRESULT_FROM_WIN32(int32_t error) {
    return error <= 0 ? error : MAKE_HRESULT(1, 7, static_cast<uint32_t>(error));
}

// ---- Ids --------------------------------------------------------------------------------------
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    bool operator==(const GUID& o) const {
        if (Data1 != o.Data1 || Data2 != o.Data2 || Data3 != o.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (Data4[i] != o.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;

// {B64CA485-6761-4922-AA61-26797AD47E67}
constexpr CLSID CLSID_SimpleShlExt = {
    0xB64CA485, 0x6761, 0x4922, {0xAA, 0x61, 0x26, 0x79, 0x7A, 0xD4, 0x7E, 0x67}};
constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IShellExtInit = {
    0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IContextMenu = {
    0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// "{B64CA485-6761-4922-AA61-26797AD47E67}": upper-case hex in braces.
inline std::string GuidToString(const GUID& id) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "{";
    auto put = [&](uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) out += hex[(v >> (4 * i)) & 0xF];
    };
    put(id.Data1, 8);
    out += '-';
    put(id.Data2, 4);
    out += '-';
    put(id.Data3, 4);
    out += '-';
    put(id.Data4[0], 2);
    put(id.Data4[1], 2);
    out += '-';
    for (int i = 2; i < 8; ++i) put(id.Data4[i], 2);
    return out + "}";
}

// ---- Interfaces -------------------------------------------------------------------------------
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** ppv) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The selection as the file manager hands it over (the drop-file list of a data object).
class IDataObject : public IUnknown {
public:
    // Number of paths; a failure code when the object carries no file list.
    virtual HRESULT DragQueryFileCount(uint32_t* count) = 0;
    // Path number index as native bytes: its length without the terminator (0: no path there).
    // With a buffer of size bytes (terminator included) the path is copied when it fits whole.
    virtual uint32_t DragQueryFile(uint32_t index, char* buffer, uint32_t size) = 0;

protected:
    ~IDataObject() = default;
};

// A menu: items by position, each with its text, command id, optional submenu and picture.
struct MenuItem {
    std::u16string text;
    uint32_t id = 0;
    bool separator = false;
    int bitmap = 0;  // resource number of the item's picture, 0 for none
    std::shared_ptr<struct Menu> submenu;
};
struct Menu {
    std::vector<MenuItem> items;
    // Inserts at position (past the end: appended).
    void InsertItem(uint32_t position, MenuItem item) {
        if (position >= items.size()) items.push_back(std::move(item));
        else items.insert(items.begin() + position, std::move(item));
    }
};
using HMENU = Menu*;

// The window a command was chosen in; the library shows its messages through it.
struct InvokeWindow {
    // Shows a message box (text, caption as UTF-8; icon one of the MB_ICON* values).
    void (*messageBox)(void* context, const char* text, const char* caption, uint32_t icon) =
        nullptr;
    void* context = nullptr;
};
constexpr uint32_t MB_ICONERROR = 0x10;

// Flags of QueryContextMenu.
constexpr uint32_t CMF_NORMAL = 0x0;
constexpr uint32_t CMF_DEFAULTONLY = 0x1;
// Kinds of GetCommandString.
constexpr uint32_t GCS_VERBA = 0x0;
constexpr uint32_t GCS_HELPTEXTA = 0x1;
constexpr uint32_t GCS_VALIDATEA = 0x2;
constexpr uint32_t GCS_VERBW = 0x4;
constexpr uint32_t GCS_HELPTEXTW = 0x5;
constexpr uint32_t GCS_VALIDATEW = 0x6;
// Flags of the invoke information: wait for the outcome of the start (the host runs apart from
// the file manager, so it can afford to learn whether an elevation was refused).
constexpr uint32_t CMIC_MASK_NOASYNC = 0x100;

struct CMINVOKECOMMANDINFO {
    uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
    uint32_t fMask = 0;
    InvokeWindow* hwnd = nullptr;
    // A command offset below 0x10000 (the menu's convention), or a pointer to a text verb.
    const char* lpVerb = nullptr;
    int nShow = 1;
};
inline const char* MAKEINTRESOURCEA(uintptr_t offset) {
    return reinterpret_cast<const char*>(offset);
}
inline bool IS_INTRESOURCE(const char* verb) {
    return (reinterpret_cast<uintptr_t>(verb) >> 16) == 0;
}

class IShellExtInit : public IUnknown {
public:
    // folder and the program key are accepted and not used.
    virtual HRESULT Initialize(const char* folder, IDataObject* dataObject, void* programKey) = 0;

protected:
    ~IShellExtInit() = default;
};

class IContextMenu : public IUnknown {
public:
    virtual HRESULT QueryContextMenu(HMENU menu, uint32_t indexMenu, uint32_t idCmdFirst,
                                     uint32_t idCmdLast, uint32_t flags) = 0;
    virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) = 0;
    // Help text into buffer: UTF-16 units for GCS_HELPTEXTW, narrow (UTF-8) bytes for
    // GCS_HELPTEXTA; cchMax counts the units including the terminating zero.
    virtual HRESULT GetCommandString(uintptr_t idCmd, uint32_t type, uint32_t* reserved,
                                     void* buffer, uint32_t cchMax) = 0;

protected:
    ~IContextMenu() = default;
};

// ---- Exports of the library -------------------------------------------------------------------
extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID* rclsid, const IID* riid, void** ppv);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

}  // namespace vx::shell
