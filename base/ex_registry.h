#pragma once
// TExRegistry: TRegistry with a key walk, a resumable search of key and value names, copying and
// moving of keys and values between registry objects, multi-string and typed raw values, and the
// export and import of registry-editor text ("Windows Registry Editor Version 5.00").
//
// Text files: an export writes a new file as UTF-16LE with a byte-order mark, as the registry
// editor writes this format (nothing is lost to a code page); appending keeps the existing file's
// encoding unless the new lines do not fit its code page. An import reads UTF-8, UTF-16LE and
// UTF-16BE by their byte-order mark, UTF-16LE also without one, and Windows-1252 otherwise.
//
// Export: "[ROOT\path]" key lines ("[ROOT]" for the root itself, "[-...]" with Remove), then
// "name"= or @= with "text" for a REG_SZ that is plain text with one terminator, dword:hhhhhhhh
// for a four-byte REG_DWORD, and hex: / hex(t): byte lists for everything else (t in decimal:
// hex(7) for a multi-string, hex(11) for a REG_QWORD; lists wrapped before column 80 with "\" and
// two blanks), empty values included, so that an export imported again gives back every key and
// value byte for byte.
//
// Import rules (registry-editor text):
// - the first line that is not empty and not a ";" comment is exactly
//   "Windows Registry Editor Version 5.00", "REGEDIT5" or "REGEDIT4" (the older format, whose
//   hex(2) and hex(7) bytes are text in the code page and are stored as UTF-16LE);
// - "[ROOT\path]" opens (and creates) a key, "[ROOT]" the root itself, "[-ROOT\path]" deletes a
//   key with everything below it (values after such a line are skipped); root names as written
//   by the export, upper case;
// - "name"=... and @=... set a value: "text" (REG_SZ; \\ and \" escaped, \n and \r as Wine
//   writes line breaks), dword:hhhhhhhh, hex:bytes (REG_BINARY), hex(t):bytes (type t of digits
//   alone in decimal as the export writes it, "hex(11)" for REG_QWORD; with a letter, as in
//   hex(b) or hex(ffff0012), or after "$" and "0x" in hexadecimal); "name"=- deletes the value;
//   names take the same escapes; a name or key with half of a UTF-16 surrogate pair is refused
//   with its line ("Unpaired UTF-16 surrogate in a name at line %d"), never changed;
// - a line ending in "\" continues on the next; ";" lines are comments.
// The whole text is checked before anything changes; a syntax error raises "Syntax error at line
// %d" naming the line and changes nothing, and so does a key line more than 512 levels deep
// (EExRegistryException 87, "Key deeper than 512 levels at line %d"). The changes are then made in one transaction: a
// refusal (a key that cannot be created, HKEY_LOCAL_MACHINE without administrator rights) raises
// EExRegistryException and leaves the registry as it was.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/registry.h"

namespace vx::base {

class TStringList;

// A refusal by the registry; the message is "Error %d : <the registry's text>:" + st.
class EExRegistryException : public ERegistryException {
public:
    EExRegistryException(int code, const QString& st);
    static EExRegistryException CreateLastError(const QString& st);
    int Code() const { return fCode; }

private:
    int fCode;
};

// Called by Walk for every value (and once, with an empty name, type 0, no data and length 0, for
// a key without values). data is followed by at least two zero bytes. Set Cancel to stop.
using TWalkProc = std::function<void(const QString& keyName, const QString& valueName,
                                     uint32_t dataType, const uint8_t* data, int DataLen,
                                     bool b64BIT, bool& Cancel)>;

enum TSearchParam { rsKeys, rsValues, rsData };

class TSearchParams {
public:
    TSearchParams() = default;
    TSearchParams(std::initializer_list<TSearchParam> items) {
        for (auto i : items) bits_ |= 1u << i;
    }
    bool contains(TSearchParam p) const { return (bits_ & (1u << p)) != 0; }

private:
    unsigned bits_ = 0;
};

// One key on the search path. Its names are read through a key of its own, opened below the
// parent node's key when there is one (the parent stays on the path as long as its child).
class TSearchNode {
public:
    TSearchNode(HKEY root, const QString& path, uint32_t viewFlags, const TSearchNode* parent = nullptr);
    void LoadValueNames();
    void LoadKeyNames();

    std::optional<QStringList> fValueNames;  // upper-cased, loaded on first use
    std::optional<QStringList> fKeyNames;    // upper-cased, loaded on first use
    QString fCurrentKey;
    QString fPath;  // "\" + path below the root; "\" for the root
    int fValueIDX = -1;
    int fKeyIDX = -1;
    HKEY fRegRoot;
    uint32_t viewFlags() const { return viewFlags_; }

private:
    const reg::Key& OpenedKey();

    uint32_t viewFlags_;
    const TSearchNode* parent_;
    reg::Key key_;
    bool keyTried_ = false;
};

class TExRegistry : public TRegistry {
public:
    TExRegistry() = default;
    explicit TExRegistry(uint32_t access) : TRegistry(access) {}

    // Chooses the root, optionally of another machine (only this machine is reachable here;
    // any other raises "Unable to connect to the registry on %s (%d)").
    void SetRoot(HKEY root, const QString& server = QString());

    // Exports the current key (the whole root when none is open) and everything below it.
    void ExportKey(const QString& fileName, bool Remove = false, bool Append = false);
    void ImportRegFile(const QString& fileName);
    // Applies the lines; leading empty and comment lines are removed from strings itself.
    void RegistryImportFromStringlist(TStringList& strings);

    void Walk(const TWalkProc& walkProc, bool valuesRequired, bool b64BITAccess = false);

    bool FindFirst(const QString& data, TSearchParams params, bool MatchWholeString, QString& retPath,
                   QString& retValue);
    bool FindNext(QString& retPath, QString& retValue);
    void CancelSearch() { fCancelSearch = true; }
    QString SearchString() const { return fSearchString; }

    void CopyValueFromReg(const QString& valueName, TRegistry& otherReg, bool deleteSource);
    void CopyKeyFromReg(const QString& keyName, TRegistry& otherReg, bool deleteSource);

    uint32_t GetValueType(const QString& valueName);
    void ReadStrings(const QString& valueName, TStringList& strings);
    void WriteStrings(const QString& valueName, const TStringList& strings);
    void WriteTypedBinaryData(const QString& valueName, uint32_t tp, const void* data, int size);
    // Total data size of all values of the current key tree; −1 when that is 0.
    void GetValuesSize(int& size);

    // Registry-editor text of the current key tree, as ExportKey writes it (without the file).
    QStringList ExportLines(bool Remove = false);

private:
    using RawWalk = std::function<void(const QString& keyName, const QString& valueName, uint32_t type,
                                       const uint8_t* data, int len, bool announce)>;
    void WalkTree(const RawWalk& visit, bool valuesRequired, bool b64BITAccess);
    bool VisitKey(const reg::Key& key, const QString& path, const RawWalk& visit, bool valuesRequired,
                  std::vector<uint8_t>& buffer, std::vector<std::string>& subKeys);
    void ExportValue(QStringList& lines, const QString& keyPath, const QString& valueName, uint32_t type,
                     const uint8_t* data, int len, bool announce, bool Remove);
    HKEY ExportRoot() const { return fLocalRoot != 0 ? fLocalRoot : RootKey(); }

    QString fSaveServer;
    QString fLastExportKey;
    TSearchParams fSearchParams;
    QString fSearchString;
    std::vector<std::unique_ptr<TSearchNode>> fSearchStack;
    bool fMatchWholeString = false;
    bool fCancelSearch = false;
    HKEY fLocalRoot = 0;
    int fValuesSize = 0;
};

// Root handles and their names in key lines (exact, upper case).
QString RegRootToName(HKEY root);
bool RegNameToRoot(const QString& name, HKEY& root);

}  // namespace vx::base
