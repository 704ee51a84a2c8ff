#pragma once
// The registry of the suite: a real, persistent store with the registry's model, shared by every
// process of the suite (programs, the wiping library, the service, the hook library).
//
// Model
// - Roots: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS,
//   HKEY_CURRENT_CONFIG. HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA answer ERROR_NOT_SUPPORTED.
// - Paths are key names joined by "\" (never "/"); leading and trailing "\" are ignored, an empty
//   name inside a path ("a\\b") is ERROR_BAD_PATHNAME. A key name holds at most 255 UTF-16 units,
//   a value name at most 16383. Keys nest at most 512 levels, counted below the root the caller
//   names and below the top of the hive that holds them (HKEY_CLASSES_ROOT\x lies two levels
//   deeper, in ...\Software\Classes\x): creating a deeper key answers ERROR_INVALID_PARAMETER.
// - Names are UTF-8 at this interface. Keys and value names compare case-insensitively (Unicode
//   upper case per UTF-16 unit, as the registry does) and keep the case they were created with.
// - Values are typed raw bytes, stored and returned byte for byte: REG_SZ and REG_EXPAND_SZ as
//   UTF-16LE with the terminator, REG_MULTI_SZ, REG_BINARY, REG_DWORD, REG_QWORD, REG_NONE and
//   any other type number. The empty value name is the key's default value ("@").
// - Enumeration order is stable: subkeys sorted by their upper-case name, values in the order they
//   were first written (overwriting a value keeps its place).
// - HKEY_CLASSES_ROOT is the merged view of HKCU\Software\Classes over HKLM\Software\Classes:
//   a key exists when it exists in either; subkeys and values are the union, the user's entry
//   winning on equal names. Writes (values, new subkeys, deletes) go to the user's copy unless the
//   key exists only in the machine's; a value is deleted from the copy that shows it.
// - HKEY_USERS holds ".DEFAULT" (a machine hive), "<uid>" (= HKEY_CURRENT_USER of the calling
//   user) and "<uid>_Classes" (= HKCU\Software\Classes). HKEY_CURRENT_CONFIG is
//   HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current.
// - Views: KEY_WOW64_32KEY selects the 32-bit view, in which HKLM\Software\X is
//   HKLM\Software\Wow6432Node\X, and the class keys CLSID, DirectShow, Interface, Media Type and
//   MediaFoundation below ...\Classes (and below HKCR) live in a "Wow6432Node" subkey of Classes.
//   KEY_WOW64_64KEY (and the default of a 64-bit build) reads the keys as written. A path that
//   names Wow6432Node itself is never redirected again.
// - Access: a key is opened with an access mask (KEY_READ, KEY_WRITE, KEY_ALL_ACCESS, ...) and
//   every operation checks it (ERROR_ACCESS_DENIED). Keys of the machine's hives (HKLM, HKCC,
//   HKU\.DEFAULT, and HKCR keys that exist only in HKLM) open for writing only for an
//   administrator (effective uid 0); everybody else gets ERROR_ACCESS_DENIED, as an unelevated
//   program does. The machine's file is also only writable by root (mode 0644).
// - Key security (ACLs) and remote registries answer ERROR_NOT_SUPPORTED.
//
// Storage
// - One SQLite database per hive in WAL mode, every operation its own transaction, safe for many
//   processes and threads at once: HKCU in $XDG_CONFIG_HOME/vellumtrex/registry/user.db (of the
//   invoking user when running elevated through pkexec or sudo), the machine's hives in
//   /var/lib/vellumtrex/registry/machine.db. VELLUMTREX_REGISTRY_DIR puts both files into that
//   one folder (tests, portable copy). The locations are read from the environment at every
//   operation, so a changed environment takes effect at once.
// - A database that is damaged answers ERROR_BADDB and is never replaced.
//
// Errors are the registry's numeric codes (ERROR_*); errorText() gives their English message.
// Nothing here throws (allocation failure aside).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform::registry {

// ---- Predefined roots -------------------------------------------------------------------------
using RootKey = uint32_t;
constexpr RootKey HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RootKey HKEY_CURRENT_USER = 0x80000001u;
constexpr RootKey HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr RootKey HKEY_USERS = 0x80000003u;
constexpr RootKey HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr RootKey HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr RootKey HKEY_DYN_DATA = 0x80000006u;

// ---- Access rights ----------------------------------------------------------------------------
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr uint32_t KEY_NOTIFY = 0x0010;
constexpr uint32_t KEY_CREATE_LINK = 0x0020;
constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
constexpr uint32_t KEY_WOW64_32KEY = 0x0200;
constexpr uint32_t DELETE = 0x00010000;
constexpr uint32_t READ_CONTROL = 0x00020000;
constexpr uint32_t WRITE_DAC = 0x00040000;
constexpr uint32_t WRITE_OWNER = 0x00080000;
constexpr uint32_t KEY_READ = 0x00020019;
constexpr uint32_t KEY_EXECUTE = KEY_READ;
constexpr uint32_t KEY_WRITE = 0x00020006;
constexpr uint32_t KEY_ALL_ACCESS = 0x000F003F;
constexpr uint32_t MAXIMUM_ALLOWED = 0x02000000;
// The rights that change the store; a key of a machine hive opens with them for root only.
constexpr uint32_t kModifyingRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// ---- Value types ------------------------------------------------------------------------------
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
constexpr uint32_t REG_LINK = 6;
constexpr uint32_t REG_MULTI_SZ = 7;
constexpr uint32_t REG_RESOURCE_LIST = 8;
constexpr uint32_t REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr uint32_t REG_RESOURCE_REQUIREMENTS_LIST = 10;
constexpr uint32_t REG_QWORD = 11;

// ---- Result codes -----------------------------------------------------------------------------
using Status = int32_t;
constexpr Status ERROR_SUCCESS = 0;
constexpr Status ERROR_FILE_NOT_FOUND = 2;       // key or value missing
constexpr Status ERROR_ACCESS_DENIED = 5;        // right not granted, or machine hive and not root
constexpr Status ERROR_INVALID_HANDLE = 6;       // closed key, unknown root
constexpr Status ERROR_NOT_SUPPORTED = 50;       // key security, remote registry, HKPD, HKDD
constexpr Status ERROR_BAD_NETPATH = 53;         // remote machine name not found
constexpr Status ERROR_INVALID_PARAMETER = 87;   // name too long, key too deep, bad argument
constexpr Status ERROR_BAD_PATHNAME = 161;       // empty name inside a path
constexpr Status ERROR_MORE_DATA = 234;          // buffer of queryValueInto() too small
constexpr Status ERROR_NO_MORE_ITEMS = 259;      // enumeration index past the end
constexpr Status ERROR_BADDB = 1009;             // database damaged or not a registry database
constexpr Status ERROR_CANTOPEN = 1011;          // database cannot be opened or created
constexpr Status ERROR_CANTWRITE = 1013;         // write failed (disk full, I/O error, locked)
constexpr Status ERROR_REGISTRY_IO_FAILED = 1016;
constexpr Status ERROR_KEY_DELETED = 1018;       // the open key was deleted meanwhile
constexpr Status ERROR_UNSUPPORTED_TYPE = 1630;  // typed getter on a value of another type

// English message of a result code, ending with CR LF as the system's messages do; empty for a
// code this module does not know.
std::string errorText(Status code);

// ---- Keys -------------------------------------------------------------------------------------

// An open key: a root, a path below it, the view and the granted rights. Copies share the handle;
// the key closes with its last copy or with close(). Every operation checks that the key still
// exists, so a key deleted by another process answers ERROR_KEY_DELETED (and one made again at
// the same path is found anew). A key remembers where it was found, and a key opened below an
// open key starts from its parent: walking a tree key by key costs the same at every depth.
class Key {
public:
    Key() = default;
    // The predefined root itself (always open; rights are checked on the keys below it).
    static Key root(RootKey root, uint32_t viewFlags = 0);

    bool isOpen() const { return state_ != nullptr; }
    void close() { state_.reset(); }
    RootKey rootKey() const;
    const std::string& path() const;  // below the root, "" for the root, as given at opening
    uint32_t access() const;          // granted rights, with the view flag

    struct State;

private:
    explicit Key(std::shared_ptr<const State> s) : state_(std::move(s)) {}
    std::shared_ptr<const State> state_;
    friend struct Access;
};

// Opens an existing key below parent (a root or an open key; subKey "" reopens parent itself).
// access may carry KEY_WOW64_32KEY / KEY_WOW64_64KEY; without one, the parent's view is kept.
Status openKey(const Key& parent, std::string_view subKey, uint32_t access, Key& result);
Status openKey(RootKey root, std::string_view subKey, uint32_t access, Key& result);

// Opens subKey, creating it and every missing key on the way. *created tells whether it was new.
Status createKey(const Key& parent, std::string_view subKey, uint32_t access, Key& result,
                 bool* created = nullptr);
Status createKey(RootKey root, std::string_view subKey, uint32_t access, Key& result,
                 bool* created = nullptr);

// Deletes subKey below parent; it must have no subkeys (ERROR_ACCESS_DENIED otherwise, as the
// registry answers). viewFlags selects the view as in openKey.
Status deleteKey(const Key& parent, std::string_view subKey, uint32_t viewFlags = 0);
// Deletes subKey with everything below it; with an empty subKey, every value and subkey of parent
// (parent itself stays). One transaction: all or nothing.
Status deleteTree(const Key& parent, std::string_view subKey);

// ---- Values -----------------------------------------------------------------------------------

Status setValue(const Key& key, std::string_view name, uint32_t type, const void* data,
                size_t size);
inline Status setValue(const Key& key, std::string_view name, uint32_t type,
                       const std::vector<uint8_t>& data) {
    return setValue(key, name, type, data.data(), data.size());
}
// type and data may be null when not wanted.
Status queryValue(const Key& key, std::string_view name, uint32_t* type,
                  std::vector<uint8_t>* data);
// Into a caller's buffer: *size in = capacity, out = data length; ERROR_MORE_DATA (with the
// needed length in *size) when the buffer is too small. buffer may be null to ask the size.
Status queryValueInto(const Key& key, std::string_view name, uint32_t* type, void* buffer,
                      uint32_t* size);
Status deleteValue(const Key& key, std::string_view name);

// Convenience forms for the common types. Strings are stored UTF-16LE with the terminator.
Status setString(const Key& key, std::string_view name, std::string_view utf8,
                 uint32_t type = REG_SZ);
Status setDword(const Key& key, std::string_view name, uint32_t value);
Status setQword(const Key& key, std::string_view name, uint64_t value);
Status setMultiString(const Key& key, std::string_view name, const std::vector<std::string>& items);
// getString accepts REG_SZ, REG_EXPAND_SZ and REG_LINK (the text up to the first zero unit);
// typed getters answer ERROR_UNSUPPORTED_TYPE for a value of another type or size.
Status getString(const Key& key, std::string_view name, std::string& utf8);
// REG_DWORD (4 bytes LE) and REG_DWORD_BIG_ENDIAN.
Status getDword(const Key& key, std::string_view name, uint32_t& value);
Status getQword(const Key& key, std::string_view name, uint64_t& value);
Status getMultiString(const Key& key, std::string_view name, std::vector<std::string>& items);

// Text of raw string data: UTF-16LE units up to the first zero unit (an odd last byte dropped).
std::string stringFromData(const std::vector<uint8_t>& data);
std::vector<uint8_t> dataFromString(std::string_view utf8);  // with terminator

// ---- Enumeration and information --------------------------------------------------------------

Status enumKey(const Key& key, uint32_t index, std::string& name);
Status enumValue(const Key& key, uint32_t index, std::string& name, uint32_t* type,
                 std::vector<uint8_t>* data);
Status subKeyNames(const Key& key, std::vector<std::string>& names);
Status valueNames(const Key& key, std::vector<std::string>& names);

struct ValueEntry {
    std::string name;
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};
// Every value of the key with its data, in enumeration order, read in one transaction.
Status values(const Key& key, std::vector<ValueEntry>& entries);

struct KeyInfo {
    uint32_t subKeys = 0;
    uint32_t maxSubKeyLen = 0;     // UTF-16 units, without terminator
    uint32_t values = 0;
    uint32_t maxValueNameLen = 0;  // UTF-16 units, without terminator
    uint32_t maxValueLen = 0;      // bytes
    int64_t lastWriteTime = 0;     // FILETIME: 100 ns units since 1601-01-01 UTC
};
Status queryInfo(const Key& key, KeyInfo& info);

bool keyExists(const Key& parent, std::string_view subKey, uint32_t viewFlags = 0);
bool valueExists(const Key& key, std::string_view name);

// FILETIME <-> seconds since 1970 (UTC).
int64_t fileTimeFromUnix(double seconds);
double unixFromFileTime(int64_t fileTime);

// ---- Atomic groups of operations --------------------------------------------------------------

// Runs body with every write of this thread joined into one transaction per hive: when body
// returns ERROR_SUCCESS, everything is committed (hive after hive), otherwise (or when it throws)
// nothing of it stays. Other threads and processes wait until it ends. Keep bodies short.
Status runInTransaction(const std::function<Status()>& body);

// ---- Not supported on this platform -----------------------------------------------------------

// Key security descriptors: ERROR_NOT_SUPPORTED.
Status getKeySecurity(const Key& key, uint32_t securityInformation, std::vector<uint8_t>& descriptor);
Status setKeySecurity(const Key& key, uint32_t securityInformation, const std::vector<uint8_t>& descriptor);
// Another machine's registry: an empty name, "." or this host's own name connect to the local
// root; any other machine is ERROR_NOT_SUPPORTED.
Status connectRegistry(std::string_view machineName, RootKey root, Key& result);

// ---- Locations, administration and tests ------------------------------------------------------

// The database files in use now (from the environment).
std::string userHivePath();
std::string machineHivePath();
// Whether keys of the machine's hives may be opened for writing: isAdministrator() of
// platform/system_info.h (effective uid 0; tests inject the answer there).
bool mayWriteMachineHives();
// Closes this process's database connections (they reopen on the next operation).
void closeConnections();
// Consistent copy of one hive's database into targetFile (the SQLite backup interface); for
// restore points. which: HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
Status backupHive(RootKey which, const std::string& targetFile);

}  // namespace vx::platform::registry
