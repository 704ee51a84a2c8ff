#include "base/registry.h"

#include <cstring>

#include "base/string_list.h"

namespace vx::base {
namespace {

thread_local reg::Status t_lastError = 0;

std::string utf8(const QString& s) { return s.toStdString(); }

QString fmt(const char* pattern, const QString& name) { return QString::fromUtf8(pattern).arg(name); }

QByteArray toBytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// Text of string data: UTF-16LE units up to the first zero unit.
QString textOf(const QByteArray& data) {
    const qsizetype units = data.size() / 2;
    QString out(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        out[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(data[2 * i]) |
                                             static_cast<uint8_t>(data[2 * i + 1]) << 8));
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0) out.truncate(zero);
    return out;
}

QByteArray stringData(const QString& text) {
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    out.append('\0').append('\0');
    return out;
}

}  // namespace

TRegDataType DataTypeToRegData(uint32_t type) {
    switch (type) {
        case reg::REG_SZ: return rdString;
        case reg::REG_EXPAND_SZ: return rdExpandString;
        case reg::REG_DWORD: return rdInteger;
        case reg::REG_BINARY: return rdBinary;
        default: return rdUnknown;
    }
}

uint32_t RegDataToDataType(TRegDataType kind) {
    switch (kind) {
        case rdString: return reg::REG_SZ;
        case rdExpandString: return reg::REG_EXPAND_SZ;
        case rdInteger: return reg::REG_DWORD;
        case rdBinary: return reg::REG_BINARY;
        default: return reg::REG_NONE;
    }
}

QString SysErrorMessage(reg::Status code) { return QString::fromStdString(reg::errorText(code)); }

reg::Status GetLastRegistryError() { return t_lastError; }

reg::Status TRegistry::Remember(reg::Status status) const {
    lastError_ = status;
    t_lastError = status;
    return status;
}

TRegistry::TRegistry() = default;

TRegistry::TRegistry(uint32_t access) : access_(access) {}

void TRegistry::SetRootKey(HKEY root) {
    if (root == rootKey_) return;
    CloseKey();
    rootKey_ = root;
}

reg::Key TRegistry::BaseKey(bool relative) const {
    if (relative && currentKey_.isOpen()) return currentKey_;
    return reg::Key::root(rootKey_, access_);
}

void TRegistry::ChangeKey(const reg::Key& key, const QString& path) {
    currentKey_ = key;
    currentPath_ = path;
}

void TRegistry::CloseKey() {
    currentKey_.close();
    currentPath_.clear();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const bool relative = IsRelative(key);
    const QString s = relative ? key : key.mid(1);
    reg::Key opened;
    reg::Status st = (!canCreate || s.isEmpty())
                         ? reg::openKey(BaseKey(relative), utf8(s), access_, opened)
                         : reg::createKey(BaseKey(relative), utf8(s), access_, opened);
    if (Remember(st) != reg::ERROR_SUCCESS) return false;
    ChangeKey(opened, QString::fromStdString(opened.path()));
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
    const uint32_t saved = access_;
    const uint32_t view = access_ & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    bool ok = false;
    for (uint32_t rights : {KEY_READ, reg::READ_CONTROL | reg::KEY_QUERY_VALUE | reg::KEY_ENUMERATE_SUB_KEYS,
                            reg::KEY_QUERY_VALUE}) {
        access_ = rights | view;
        if ((ok = OpenKey(key, false))) break;
        if (LastError() != reg::ERROR_ACCESS_DENIED) break;
    }
    access_ = saved;  // the open key keeps its read rights; later opens use the object's
    return ok;
}

bool TRegistry::CreateKey(const QString& key) {
    const bool relative = IsRelative(key);
    const QString s = relative ? key : key.mid(1);
    reg::Key made;
    if (Remember(reg::createKey(BaseKey(relative), utf8(s), access_, made)) != reg::ERROR_SUCCESS)
        throw ERegistryException(fmt("Der Schlüssel %1 lässt sich nicht anlegen", key));
    return true;
}

bool TRegistry::DeleteKey(const QString& key) {
    const bool relative = IsRelative(key);
    const QString s = relative ? key : key.mid(1);
    if (s.isEmpty()) return false;
    return Remember(reg::deleteTree(BaseKey(relative), utf8(s))) == reg::ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const QString& name) {
    return Remember(reg::deleteValue(currentKey_.isOpen() ? currentKey_ : BaseKey(false), utf8(name))) ==
           reg::ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const QString& key) {
    const bool relative = IsRelative(key);
    const QString s = relative ? key : key.mid(1);
    const uint32_t rights = reg::READ_CONTROL | reg::KEY_QUERY_VALUE | reg::KEY_ENUMERATE_SUB_KEYS |
                            (access_ & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    reg::Key probe;
    return Remember(reg::openKey(BaseKey(relative), utf8(s), rights, probe)) == reg::ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const QString& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = {};
    reg::KeyInfo ki;
    if (Remember(reg::queryInfo(currentKey_.isOpen() ? currentKey_ : BaseKey(false), ki)) != reg::ERROR_SUCCESS)
        return false;
    info.NumSubKeys = static_cast<int>(ki.subKeys);
    info.MaxSubKeyLen = static_cast<int>(ki.maxSubKeyLen);
    info.NumValues = static_cast<int>(ki.values);
    info.MaxValueLen = static_cast<int>(ki.maxValueNameLen);
    info.MaxDataLen = static_cast<int>(ki.maxValueLen);
    info.FileTime = ki.lastWriteTime;
    return true;
}

QStringList TRegistry::GetKeyNames() {
    std::vector<std::string> names;
    QStringList out;
    if (Remember(reg::subKeyNames(currentKey_.isOpen() ? currentKey_ : BaseKey(false), names)) == reg::ERROR_SUCCESS)
        for (const auto& n : names) out << QString::fromStdString(n);
    return out;
}

QStringList TRegistry::GetValueNames() {
    std::vector<std::string> names;
    QStringList out;
    if (Remember(reg::valueNames(currentKey_.isOpen() ? currentKey_ : BaseKey(false), names)) == reg::ERROR_SUCCESS)
        for (const auto& n : names) out << QString::fromStdString(n);
    return out;
}

void TRegistry::GetKeyNames(TStringList& strings) {
    strings.Clear();
    strings.AddStrings(GetKeyNames());
}

void TRegistry::GetValueNames(TStringList& strings) {
    strings.Clear();
    strings.AddStrings(GetValueNames());
}

bool TRegistry::GetDataInfo(const QString& name, TRegDataInfo& info) {
    info = {};
    uint32_t type = 0, size = 0;
    if (Remember(reg::queryValueInto(currentKey_.isOpen() ? currentKey_ : BaseKey(false), utf8(name), &type,
                                     nullptr, &size)) != reg::ERROR_SUCCESS)
        return false;
    info.RegData = DataTypeToRegData(type);
    info.DataSize = static_cast<int>(size);
    return true;
}

int TRegistry::GetDataSize(const QString& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const QString& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.RegData : rdUnknown;
}

bool TRegistry::RenameValue(const QString& oldName, const QString& newName) {
    uint32_t type = 0;
    QByteArray data;
    if (!ValueExists(oldName) || ValueExists(newName) || !GetData(oldName, type, data)) return false;
    return PutData(newName, type, data.constData(), static_cast<int>(data.size())) && DeleteValue(oldName);
}

bool TRegistry::RegistryConnect(const QString& uncName) {
    CloseKey();
    reg::Key root;
    return Remember(reg::connectRegistry(utf8(uncName), rootKey_, root)) == reg::ERROR_SUCCESS;
}

bool TRegistry::GetData(const QString& name, uint32_t& type, QByteArray& data) {
    std::vector<uint8_t> bytes;
    if (Remember(reg::queryValue(currentKey_.isOpen() ? currentKey_ : BaseKey(false), utf8(name), &type, &bytes)) !=
        reg::ERROR_SUCCESS)
        return false;
    data = toBytes(bytes);
    return true;
}

bool TRegistry::PutData(const QString& name, uint32_t type, const void* data, int size) {
    if (size < 0) return Remember(reg::ERROR_INVALID_PARAMETER) == reg::ERROR_SUCCESS;
    return Remember(reg::setValue(currentKey_.isOpen() ? currentKey_ : BaseKey(false), utf8(name), type, data,
                                  static_cast<size_t>(size))) == reg::ERROR_SUCCESS;
}

void TRegistry::ReadError(const QString& name) const {
    throw ERegistryException(fmt("Falscher Datentyp für '%1'", name));
}

// Data of a fixed-size value of the wanted kind; raises like the class library.
QByteArray TRegistry::ReadTyped(const QString& name, TRegDataType wanted, int size) {
    uint32_t type = 0;
    QByteArray data;
    if (!GetData(name, type, data)) throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht lesen", name));
    if (data.size() > size) {
        Remember(reg::ERROR_MORE_DATA);
        throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht lesen", name));
    }
    if (DataTypeToRegData(type) != wanted || data.size() != size) ReadError(name);
    return data;
}

QString TRegistry::ReadString(const QString& name) {
    if (GetDataSize(name) <= 0) return {};
    uint32_t type = 0;
    QByteArray data;
    if (!GetData(name, type, data)) throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht lesen", name));
    const TRegDataType kind = DataTypeToRegData(type);
    if (kind != rdString && kind != rdExpandString) ReadError(name);
    return textOf(data);
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    const QByteArray data = stringData(value);
    if (!PutData(name, reg::REG_SZ, data.constData(), static_cast<int>(data.size())))
        throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht schreiben", name));
}

void TRegistry::WriteExpandString(const QString& name, const QString& value) {
    const QByteArray data = stringData(value);
    if (!PutData(name, reg::REG_EXPAND_SZ, data.constData(), static_cast<int>(data.size())))
        throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht schreiben", name));
}

int TRegistry::ReadInteger(const QString& name) {
    const QByteArray d = ReadTyped(name, rdInteger, 4);
    uint32_t v = 0;
    std::memcpy(&v, d.constData(), 4);
    return static_cast<int>(v);
}

void TRegistry::WriteInteger(const QString& name, int value) {
    uint8_t b[4];
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    if (!PutData(name, reg::REG_DWORD, b, 4)) throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht schreiben", name));
}

bool TRegistry::ReadBool(const QString& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const QString& name) {
    const QByteArray d = ReadTyped(name, rdBinary, 8);
    double v = 0;
    std::memcpy(&v, d.constData(), 8);
    return v;
}

void TRegistry::WriteFloat(const QString& name, double value) { WriteBinaryData(name, &value, 8); }

TDateTime TRegistry::ReadDateTime(const QString& name) { return ReadFloat(name); }

void TRegistry::WriteDateTime(const QString& name, TDateTime value) { WriteFloat(name, value); }

int TRegistry::ReadBinaryData(const QString& name, void* buffer, int bufSize) {
    TRegDataInfo info;
    if (!GetDataInfo(name, info)) return 0;
    if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > bufSize) ReadError(name);
    uint32_t type = 0;
    QByteArray data;
    if (!GetData(name, type, data)) throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht lesen", name));
    const int n = static_cast<int>(std::min<qsizetype>(data.size(), bufSize));
    if (n > 0) std::memcpy(buffer, data.constData(), static_cast<size_t>(n));
    return n;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) {
    TRegDataInfo info;
    if (!GetDataInfo(name, info)) return {};
    if (info.RegData != rdBinary && info.RegData != rdUnknown) ReadError(name);
    uint32_t type = 0;
    QByteArray data;
    if (!GetData(name, type, data)) throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht lesen", name));
    return data;
}

void TRegistry::WriteBinaryData(const QString& name, const void* buffer, int bufSize) {
    if (!PutData(name, reg::REG_BINARY, buffer, bufSize))
        throw ERegistryException(fmt("Die Daten von '%1' lassen sich nicht schreiben", name));
}

}  // namespace vx::base
