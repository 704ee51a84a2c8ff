#pragma once
// TRegistry: the class library's registry object that the programs were written against, on the
// suite's registry store (platform/registry.h). A root key, one current key with its path, and an
// access mask (KEY_ALL_ACCESS unless given; KEY_WOW64_32KEY / KEY_WOW64_64KEY select the view).
//
// Paths: a key name that begins with "\" is taken from the root; any other is relative to the
// current key when one is open (and from the root otherwise). CurrentPath never begins with "\".
//
// Failures: the Boolean operations answer False; the typed reads and writes raise
// ERegistryException with the class library's texts ("Failed to get data for '%s'",
// "Invalid data type for '%s'", "Failed to set data for '%s'", ...). A missing value reads as an
// empty text from ReadString and raises from ReadInteger, ReadBool, ReadFloat and ReadDateTime.
// LastError() keeps the result code of the last registry call (for exception texts).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

#include "base/date_time.h"
#include "platform/registry.h"

namespace vx::base {

class TStringList;

namespace reg = vx::platform::registry;
using HKEY = reg::RootKey;
using reg::HKEY_CLASSES_ROOT;
using reg::HKEY_CURRENT_CONFIG;
using reg::HKEY_CURRENT_USER;
using reg::HKEY_DYN_DATA;
using reg::HKEY_LOCAL_MACHINE;
using reg::HKEY_PERFORMANCE_DATA;
using reg::HKEY_USERS;
using reg::KEY_ALL_ACCESS;
using reg::KEY_READ;
using reg::KEY_WOW64_32KEY;
using reg::KEY_WOW64_64KEY;
using reg::KEY_WRITE;

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ERegistryException(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
};

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
    int64_t FileTime = 0;  // 100 ns units since 1601-01-01 UTC
};

// The registry's type number as the class library's data kind.
TRegDataType DataTypeToRegData(uint32_t type);
uint32_t RegDataToDataType(TRegDataType kind);

class TRegistry {
public:
    TRegistry();
    explicit TRegistry(uint32_t access);
    virtual ~TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return rootKey_; }
    void SetRootKey(HKEY root);  // closes the current key when the root changes
    uint32_t Access() const { return access_; }
    void SetAccess(uint32_t access) { access_ = access; }
    bool HasCurrentKey() const { return currentKey_.isOpen(); }
    const reg::Key& CurrentKey() const { return currentKey_; }
    QString CurrentPath() const { return currentPath_; }
    reg::Status LastError() const { return lastError_; }

    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    // Creates a key without opening it; raises ERegistryException "Failed to create key %s".
    bool CreateKey(const QString& key);
    // Deletes the key with everything below it.
    bool DeleteKey(const QString& key);
    bool DeleteValue(const QString& name);
    bool KeyExists(const QString& key);
    bool ValueExists(const QString& name);
    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& info);
    // Append the names to the list (cleared first, as the class library does).
    void GetKeyNames(TStringList& strings);
    void GetValueNames(TStringList& strings);
    QStringList GetKeyNames();
    QStringList GetValueNames();
    bool GetDataInfo(const QString& name, TRegDataInfo& info);
    int GetDataSize(const QString& name);  // -1 when the value cannot be read
    TRegDataType GetDataType(const QString& name);
    bool RenameValue(const QString& oldName, const QString& newName);
    // Connects to a machine's registry ("\\name"); the local machine only, others answer False.
    bool RegistryConnect(const QString& uncName);

    QString ReadString(const QString& name);
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    int ReadInteger(const QString& name);
    void WriteInteger(const QString& name, int value);
    bool ReadBool(const QString& name);
    void WriteBool(const QString& name, bool value);
    double ReadFloat(const QString& name);
    void WriteFloat(const QString& name, double value);
    TDateTime ReadDateTime(const QString& name);
    void WriteDateTime(const QString& name, TDateTime value);
    // Copies the data of a binary (or other non-text, non-number) value into buffer; the
    // result is the data size (0 for a missing value). A value larger than bufSize, or of a
    // text or number type, raises "Invalid data type for '%s'".
    int ReadBinaryData(const QString& name, void* buffer, int bufSize);
    QByteArray ReadBinaryData(const QString& name);
    void WriteBinaryData(const QString& name, const void* buffer, int bufSize);

protected:
    // Raw access for descendants: false (and LastError) on failure.
    bool GetData(const QString& name, uint32_t& type, QByteArray& data);
    bool PutData(const QString& name, uint32_t type, const void* data, int size);
    // The key a relative or absolute name starts from.
    reg::Key BaseKey(bool relative) const;
    static bool IsRelative(const QString& key) { return !key.startsWith(QLatin1Char('\\')); }
    void ChangeKey(const reg::Key& key, const QString& path);
    reg::Status Remember(reg::Status status) const;

private:
    [[noreturn]] void ReadError(const QString& name) const;
    QByteArray ReadTyped(const QString& name, TRegDataType wanted, int size);

    HKEY rootKey_ = HKEY_CURRENT_USER;
    uint32_t access_ = KEY_ALL_ACCESS;
    reg::Key currentKey_;
    QString currentPath_;
    mutable reg::Status lastError_ = 0;
};

// The registry's error text of a code ("Access is denied.\r\n"); empty when unknown.
QString SysErrorMessage(reg::Status code);
// The result code of the last registry call of any TRegistry on this thread.
reg::Status GetLastRegistryError();

}  // namespace vx::base
