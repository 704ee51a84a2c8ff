#pragma once
// Our Jet interface: the storage-engine functions the web-cache cleaner calls, under their own
// names, with their handles, result codes and calling order. Which store serves a database is
// decided by its file:
// - our own store, an SQLite database with the tables "Containers" (Name, Directory, ContainerID)
//   and "Container_<id>" (Url, ...), read and changed through bound parameters only, with deleted
//   rows overwritten (secure_delete);
// - a real ESE file (0x89ABCDEF at byte 4), read through libesedb, which is loaded when first
//   needed: such a file is only ever read (a write answers JET_errDatabaseFileReadOnly); without
//   the library every call on it answers JET_errFeatureNotAvailable and the program runs on.
// A database file is reached with no link followed anywhere in its path.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace vx::cleaning::jet {

using JET_ERR = int32_t;
using JET_INSTANCE = uintptr_t;
using JET_SESID = uintptr_t;
using JET_DBID = uint32_t;
using JET_TABLEID = uintptr_t;
using JET_COLUMNID = uint32_t;
using JET_GRBIT = uint32_t;

// Result codes: 0 success, negative errors, positive warnings.
constexpr JET_ERR JET_errSuccess = 0;
constexpr JET_ERR JET_wrnColumnNull = 1004;
constexpr JET_ERR JET_wrnBufferTruncated = 1006;
constexpr JET_ERR JET_errFeatureNotAvailable = -1001;
constexpr JET_ERR JET_errInvalidParameter = -1003;
constexpr JET_ERR JET_errDatabaseFileReadOnly = -1008;
constexpr JET_ERR JET_errInvalidDatabaseId = -1010;
constexpr JET_ERR JET_errOutOfMemory = -1011;
constexpr JET_ERR JET_errDiskIO = -1022;
constexpr JET_ERR JET_errNotInitialized = -1029;
constexpr JET_ERR JET_errFileAccessDenied = -1032;
constexpr JET_ERR JET_errBufferTooSmall = -1038;
constexpr JET_ERR JET_errInstanceNameInUse = -1086;
constexpr JET_ERR JET_errInvalidSesid = -1104;
constexpr JET_ERR JET_errInvalidInstance = -1115;
constexpr JET_ERR JET_errDatabaseInUse = -1202;
constexpr JET_ERR JET_errDatabaseNotFound = -1203;
constexpr JET_ERR JET_errDatabaseCorrupted = -1206;
constexpr JET_ERR JET_errObjectNotFound = -1305;
constexpr JET_ERR JET_errInvalidTableId = -1310;
constexpr JET_ERR JET_errColumnNotFound = -1507;
constexpr JET_ERR JET_errNoCurrentRecord = -1603;
constexpr JET_ERR JET_errFileNotFound = -1811;

// System parameters, database information levels and option bits in use.
constexpr uint32_t JET_paramRecovery = 34;
constexpr uint32_t JET_paramDatabasePageSize = 64;
constexpr uint32_t JET_paramErrorToString = 70;
constexpr uint32_t JET_DbInfoPageSize = 17;
constexpr uint32_t JET_ColInfo = 0;
constexpr JET_GRBIT JET_bitDbReadOnly = 0x1;
constexpr JET_GRBIT JET_bitDbExclusive = 0x2;
constexpr JET_GRBIT JET_bitTableDenyWrite = 0x1;
constexpr JET_GRBIT JET_bitTableDenyRead = 0x2;
constexpr JET_GRBIT JET_bitTableReadOnly = 0x4;
constexpr JET_GRBIT JET_bitTableUpdatable = 0x8;
constexpr JET_GRBIT JET_bitRetrieveCopy = 0x1;
constexpr JET_GRBIT JET_bitRetrieveTag = 0x10;
constexpr int32_t JET_MoveFirst = INT32_MIN;  // 0x80000000
constexpr int32_t JET_MoveNext = 1;
constexpr int32_t JET_MovePrevious = -1;
constexpr int32_t JET_MoveLast = INT32_MAX;

// Column types reported in a column definition.
constexpr uint32_t JET_coltypNil = 0;
constexpr uint32_t JET_coltypLongBinary = 11;
constexpr uint32_t JET_coltypLongText = 12;
constexpr uint32_t JET_coltypLongLong = 15;

// 28 bytes, as the information level 0 of JetGetTableColumnInfoW fills it.
struct JET_COLUMNDEF {
    uint32_t cbStruct;
    JET_COLUMNID columnid;
    uint32_t coltyp;
    uint16_t wCountry;
    uint16_t langid;
    uint16_t cp;
    uint16_t wCollate;
    uint32_t cbMax;
    JET_GRBIT grbit;
};
static_assert(sizeof(JET_COLUMNDEF) == 28);

// One column of a JetRetrieveColumns call (48 bytes on this platform).
struct JET_RETRIEVECOLUMN {
    JET_COLUMNID columnid;
    void* pvData;
    uint32_t cbData;
    uint32_t cbActual;
    JET_GRBIT grbit;
    uint32_t ibLongValue;
    uint32_t itagSequence;
    JET_COLUMNID columnidNextTagged;
    JET_ERR err;
};
static_assert(sizeof(JET_RETRIEVECOLUMN) == 48);

// --- the engine's functions ---
JET_ERR JetGetDatabaseFileInfoW(const QString& DatabaseName, void* pvResult, uint32_t cbMax, uint32_t InfoLevel);
// With no instance the parameter is the process-wide default. Parameter 70 is read only.
JET_ERR JetSetSystemParameterW(JET_INSTANCE* pinstance, JET_SESID sesid, uint32_t paramid, uintptr_t lParam,
                               const QString& szParam);
// Parameter 70: *plParam holds the code in, the text goes to szParam (cbMax bytes, UTF-16, with its
// terminator); 1006 when it did not fit, -1003 for a code the engine does not know.
JET_ERR JetGetSystemParameterW(JET_INSTANCE instance, JET_SESID sesid, uint32_t paramid, uintptr_t* plParam,
                               char16_t* szParam, uint32_t cbMax);
JET_ERR JetCreateInstanceW(JET_INSTANCE* pinstance, const QString& szInstanceName);
JET_ERR JetInit(JET_INSTANCE* pinstance);
// Ends the instance with its sessions, databases and tables.
JET_ERR JetTerm(JET_INSTANCE instance);
JET_ERR JetBeginSessionW(JET_INSTANCE instance, JET_SESID* psesid, const QString& szUserName,
                         const QString& szPassword);
JET_ERR JetEndSession(JET_SESID sesid, JET_GRBIT grbit);
// JET_bitDbReadOnly attaches for reading only: nothing of the file can change then.
JET_ERR JetAttachDatabaseW(JET_SESID sesid, const QString& szFilename, JET_GRBIT grbit);
JET_ERR JetDetachDatabaseW(JET_SESID sesid, const QString& szFilename);
JET_ERR JetOpenDatabaseW(JET_SESID sesid, const QString& szFilename, const QString& szConnect, JET_DBID* pdbid,
                         JET_GRBIT grbit);
JET_ERR JetCloseDatabase(JET_SESID sesid, JET_DBID dbid, JET_GRBIT grbit);
JET_ERR JetOpenTableW(JET_SESID sesid, JET_DBID dbid, const QString& szTableName, const void* pvParameters,
                      uint32_t cbParameters, JET_GRBIT grbit, JET_TABLEID* ptableid);
JET_ERR JetCloseTable(JET_SESID sesid, JET_TABLEID tableid);
JET_ERR JetMove(JET_SESID sesid, JET_TABLEID tableid, int32_t cRow, JET_GRBIT grbit);
JET_ERR JetDelete(JET_SESID sesid, JET_TABLEID tableid);
JET_ERR JetGetTableColumnInfoW(JET_SESID sesid, JET_TABLEID tableid, const QString& szColumnName, void* pvResult,
                               uint32_t cbMax, uint32_t InfoLevel);
JET_ERR JetRetrieveColumns(JET_SESID sesid, JET_TABLEID tableid, JET_RETRIEVECOLUMN* pretrievecolumn,
                           uint32_t cretrievecolumn);

// --- which store a file is ---
enum class TJetFileKind { Missing, OwnStore, Ese, Unknown };
TJetFileKind JetFileKind(const QString& FileName);
// Whether libesedb could be loaded (loads it on first call).
bool JetEseAvailable();
// Tests: the library's file name (empty: the system's "libesedb.so.1").
void SetEseLibraryForTesting(const QString& Name);

// --- our own store's upkeep, in place of the engine's tool ---
// PRAGMA quick_check on a read-only connection; True when it answers "ok".
bool OwnStoreQuickCheck(const QString& FileName, QString& Error);
// A compacted copy (VACUUM INTO) made in a private folder beside the file and moved to Target,
// which must not exist; nothing is left behind on failure.
bool OwnStoreVacuumInto(const QString& FileName, const QString& Target, QString& Error);

// --- exceptions and the check routine ---
// The abort kind that the application's default handler does not show.
class EJetAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EJetBlueError : public std::runtime_error {
public:
    EJetBlueError(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid);
    JET_ERR JetErrorCode() const { return FError; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    JET_ERR FError;
};

class EJetBlueSilentError : public EJetAbort {
public:
    EJetBlueSilentError(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid);
    JET_ERR JetErrorCode() const { return FError; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    JET_ERR FError;
};

// The engine's text of a code, without its "JET_err..." name; "JET error code %d, followed by %d"
// when the engine cannot describe it.
QString JetErrorText(JET_INSTANCE aInstance, JET_SESID aSesid, JET_ERR aError);
// Nothing for 0, nor for a warning unless RaiseOnWarning; otherwise raises EJetBlueSilentError
// (Silent) or EJetBlueError.
void JetCheck(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid, bool RaiseOnWarning, bool Silent);

// --- column readers (tag 0 means the first value) ---
JET_COLUMNID GetColumnId(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName);
// A fixed-size column into Buffer; False (Buffer zeroed) for null or another size. A failed call
// raises through JetCheck (silent).
bool RetrieveFixedColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid, void* Buffer, uint32_t Size,
                         uint32_t Tag, bool NoCopy);
// A column of any length; False for null.
bool RetrieveLongColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid, QByteArray& Stream,
                        uint32_t Tag, bool NoCopy);
bool RetrieveColumnText(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName, QString& Text, uint32_t Tag,
                        bool NoCopy);
bool RetrieveColumnInt64(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName, int64_t& Value,
                         uint32_t Tag, bool NoCopy);

}  // namespace vx::cleaning::jet
