// The parts of the registry's interface that stand on its basic operations alone: typed values,
// existence tests, time conversion, the unsupported and remote parts, locations and messages.
#include <unistd.h>

#include <algorithm>
#include <initializer_list>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/unicode.h"

namespace vx::platform::registry {

// ---- Typed values -----------------------------------------------------------------------------

std::string stringFromData(const std::vector<uint8_t>& data) {
    std::u16string units = leBytesToUtf16(data.data(), data.size());
    size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos) units.resize(zero);
    return utf16ToUtf8(units);
}

std::vector<uint8_t> dataFromString(std::string_view utf8) {
    return utf16ToLeBytes(utf8ToUtf16(utf8), true);
}

Status setString(const Key& key, std::string_view name, std::string_view utf8, uint32_t type) {
    return setValue(key, name, type, dataFromString(utf8));
}

Status setDword(const Key& key, std::string_view name, uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    return setValue(key, name, REG_DWORD, b, sizeof b);
}

Status setQword(const Key& key, std::string_view name, uint64_t value) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    return setValue(key, name, REG_QWORD, b, sizeof b);
}

Status setMultiString(const Key& key, std::string_view name, const std::vector<std::string>& items) {
    std::u16string all;
    for (const auto& item : items) {
        all += utf8ToUtf16(item);
        all += u'\0';
    }
    all += u'\0';
    return setValue(key, name, REG_MULTI_SZ, utf16ToLeBytes(all, false));
}

namespace {
// The data of a value that must have one of the given types.
Status queryOfType(const Key& key, std::string_view name, std::initializer_list<uint32_t> types,
                   uint32_t& type, std::vector<uint8_t>& data) {
    Status s = queryValue(key, name, &type, &data);
    if (s != ERROR_SUCCESS) return s;
    return std::find(types.begin(), types.end(), type) != types.end() ? ERROR_SUCCESS : ERROR_UNSUPPORTED_TYPE;
}
}  // namespace

Status getString(const Key& key, std::string_view name, std::string& utf8) {
    uint32_t type = 0;
    std::vector<uint8_t> d;
    Status s = queryOfType(key, name, {REG_SZ, REG_EXPAND_SZ, REG_LINK}, type, d);
    if (s == ERROR_SUCCESS) utf8 = stringFromData(d);
    return s;
}

Status getDword(const Key& key, std::string_view name, uint32_t& value) {
    uint32_t type = 0;
    std::vector<uint8_t> d;
    Status s = queryOfType(key, name, {REG_DWORD, REG_DWORD_BIG_ENDIAN}, type, d);
    if (s != ERROR_SUCCESS) return s;
    if (d.size() != 4) return ERROR_UNSUPPORTED_TYPE;
    value = type == REG_DWORD ? (uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24)
                              : (uint32_t(d[3]) | uint32_t(d[2]) << 8 | uint32_t(d[1]) << 16 | uint32_t(d[0]) << 24);
    return ERROR_SUCCESS;
}

Status getQword(const Key& key, std::string_view name, uint64_t& value) {
    uint32_t type = 0;
    std::vector<uint8_t> d;
    Status s = queryOfType(key, name, {REG_QWORD}, type, d);
    if (s != ERROR_SUCCESS) return s;
    if (d.size() != 8) return ERROR_UNSUPPORTED_TYPE;
    value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | d[static_cast<size_t>(i)];
    return ERROR_SUCCESS;
}

Status getMultiString(const Key& key, std::string_view name, std::vector<std::string>& items) {
    uint32_t type = 0;
    std::vector<uint8_t> d;
    Status s = queryOfType(key, name, {REG_MULTI_SZ}, type, d);
    if (s != ERROR_SUCCESS) return s;
    items.clear();
    std::u16string units = leBytesToUtf16(d.data(), d.size());
    size_t pos = 0;
    while (pos < units.size()) {
        size_t zero = units.find(u'\0', pos);
        if (zero == std::u16string::npos) zero = units.size();
        if (zero == pos) break;  // the empty string ends the list
        items.push_back(utf16ToUtf8(units.substr(pos, zero - pos)));
        pos = zero + 1;
    }
    return ERROR_SUCCESS;
}

// ---- Existence and times ----------------------------------------------------------------------

bool keyExists(const Key& parent, std::string_view subKey, uint32_t viewFlags) {
    Key k;
    return openKey(parent, subKey, KEY_QUERY_VALUE | (viewFlags & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)), k) ==
           ERROR_SUCCESS;
}

bool valueExists(const Key& key, std::string_view name) {
    return queryValue(key, name, nullptr, nullptr) == ERROR_SUCCESS;
}

int64_t fileTimeFromUnix(double seconds) {
    return static_cast<int64_t>(seconds * 1e7) + 116444736000000000LL;
}

double unixFromFileTime(int64_t fileTime) {
    return static_cast<double>(fileTime - 116444736000000000LL) / 1e7;
}

// ---- Not supported, other machines, locations -------------------------------------------------

Status getKeySecurity(const Key&, uint32_t, std::vector<uint8_t>&) { return ERROR_NOT_SUPPORTED; }
Status setKeySecurity(const Key&, uint32_t, const std::vector<uint8_t>&) { return ERROR_NOT_SUPPORTED; }

Status connectRegistry(std::string_view machineName, RootKey root, Key& result) {
    result.close();
    std::string_view name = machineName;
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    if (!name.empty() && name != "." && store::foldName(name) != store::foldName(host))
        return ERROR_NOT_SUPPORTED;
    if (root != HKEY_LOCAL_MACHINE && root != HKEY_USERS && root != HKEY_CURRENT_USER &&
        root != HKEY_CLASSES_ROOT && root != HKEY_CURRENT_CONFIG)
        return root == HKEY_PERFORMANCE_DATA || root == HKEY_DYN_DATA ? ERROR_NOT_SUPPORTED
                                                                     : ERROR_INVALID_HANDLE;
    result = Key::root(root);
    return ERROR_SUCCESS;
}

std::string userHivePath() { return store::userHiveFile(); }
std::string machineHivePath() { return store::machineHiveFile(); }

std::string errorText(Status code) {
    switch (code) {
        case ERROR_SUCCESS: return "Der Vorgang wurde erfolgreich beendet.\r\n";
        case ERROR_FILE_NOT_FOUND: return "Das System kann die angegebene Datei nicht finden.\r\n";
        case ERROR_ACCESS_DENIED: return "Zugriff verweigert.\r\n";
        case ERROR_INVALID_HANDLE: return "Das Handle ist ungültig.\r\n";
        case 8: return "Nicht genügend Speicher verfügbar, um diesen Befehl auszuführen.\r\n";
        case ERROR_NOT_SUPPORTED: return "Die Anforderung wird nicht unterstützt.\r\n";
        case ERROR_BAD_NETPATH: return "Der Netzwerkpfad wurde nicht gefunden.\r\n";
        case ERROR_INVALID_PARAMETER: return "Falscher Parameter.\r\n";
        case ERROR_BAD_PATHNAME: return "Der angegebene Pfad ist ungültig.\r\n";
        case ERROR_MORE_DATA: return "Weitere Daten sind verfügbar.\r\n";
        case ERROR_NO_MORE_ITEMS: return "Es sind keine weiteren Daten vorhanden.\r\n";
        case ERROR_BADDB: return "Die Registrierungsdatenbank ist beschädigt.\r\n";
        case ERROR_CANTOPEN: return "Der Registrierungsschlüssel konnte nicht geöffnet werden.\r\n";
        case ERROR_CANTWRITE: return "Der Registrierungsschlüssel konnte nicht geschrieben werden.\r\n";
        case ERROR_REGISTRY_IO_FAILED:
            return "Ein Ein-/Ausgabevorgang der Registrierung ist endgültig fehlgeschlagen.\r\n";
        case ERROR_KEY_DELETED:
            return "Unzulässiger Vorgang an einem Registrierungsschlüssel, der zum Löschen markiert ist.\r\n";
        case ERROR_UNSUPPORTED_TYPE: return "Daten dieses Typs werden nicht unterstützt.\r\n";
        default: return {};
    }
}


}  // namespace vx::platform::registry
