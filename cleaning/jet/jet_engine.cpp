#include <fcntl.h>
#include <unistd.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "cleaning/jet/jet.h"
#include "cleaning/jet/jet_store.h"
#include "platform/descriptor_walk.h"

namespace vx::cleaning::jet {

using detail::TJetCursor;
using detail::TJetStore;

namespace {

struct TInstance {
    QString Name;
    bool Initialised = false;
};
struct TAttached {
    std::shared_ptr<TJetStore> Store;
};
struct TSession {
    JET_INSTANCE Instance = 0;
};
struct TDatabase {
    JET_SESID Session = 0;
    QString File;
    std::shared_ptr<TJetStore> Store;
};
struct TTable {
    JET_SESID Session = 0;
    JET_DBID Database = 0;
    std::shared_ptr<TJetStore> Store;  // the cursor lives on it
    std::unique_ptr<TJetCursor> Cursor;
};

// The engine's state: every handle is a number handed out once.
struct TEngine {
    std::recursive_mutex Lock;
    uintptr_t NextHandle = 1;
    std::map<JET_INSTANCE, TInstance> Instances;
    std::map<std::pair<JET_INSTANCE, QString>, TAttached> Attached;
    std::map<JET_SESID, TSession> Sessions;
    std::map<JET_DBID, TDatabase> Databases;
    std::map<JET_TABLEID, TTable> Tables;
    uint32_t DefaultPageSize = 0;
    QString DefaultRecovery = QStringLiteral("On");

    void dropTablesWhere(const std::function<bool(const TTable&)>& Pred) {
        for (auto it = Tables.begin(); it != Tables.end();) it = Pred(it->second) ? Tables.erase(it) : std::next(it);
    }
    void dropDatabasesWhere(const std::function<bool(const TDatabase&)>& Pred) {
        for (auto it = Databases.begin(); it != Databases.end();) {
            if (Pred(it->second)) {
                const JET_DBID id = it->first;
                dropTablesWhere([id](const TTable& t) { return t.Database == id; });
                it = Databases.erase(it);
            } else {
                ++it;
            }
        }
    }
};

TEngine& engine() {
    static TEngine e;
    return e;
}

struct TErrorName {
    JET_ERR Code;
    const char* Text;
};

// What the engine says of its codes ("name, description", as the engine's own texts read).
constexpr TErrorName kErrorTexts[] = {
    {JET_errSuccess, "JET_errSuccess, Erfolgreich"},
    {JET_wrnColumnNull, "JET_wrnColumnNull, Die Spalte ist leer (NULL)"},
    {JET_wrnBufferTruncated, "JET_wrnBufferTruncated, Der Puffer war zu klein, der Wert wurde gekürzt"},
    {JET_errFeatureNotAvailable,
     "JET_errFeatureNotAvailable, Nicht unterstützt: ESE-Datenbanken lassen sich nur mit der Bibliothek libesedb "
     "lesen, die nicht installiert ist"},
    {JET_errInvalidParameter, "JET_errInvalidParameter, Ungültiger Parameter"},
    {JET_errDatabaseFileReadOnly,
     "JET_errDatabaseFileReadOnly, Die Datenbank ist nur zum Lesen geöffnet; ESE-Dateien werden nie verändert"},
    {JET_errInvalidDatabaseId, "JET_errInvalidDatabaseId, Ungültige Datenbank-Kennung"},
    {JET_errOutOfMemory, "JET_errOutOfMemory, Nicht genug Speicher"},
    {JET_errDiskIO, "JET_errDiskIO, Lese- oder Schreibfehler der Datenbankdatei"},
    {JET_errNotInitialized, "JET_errNotInitialized, Die Instanz ist nicht initialisiert"},
    {JET_errFileAccessDenied, "JET_errFileAccessDenied, Zugriff auf die Datenbankdatei verweigert"},
    {JET_errBufferTooSmall, "JET_errBufferTooSmall, Der Puffer ist zu klein"},
    {JET_errInstanceNameInUse, "JET_errInstanceNameInUse, Der Name der Instanz ist bereits vergeben"},
    {JET_errInvalidSesid, "JET_errInvalidSesid, Ungültige Sitzung"},
    {JET_errInvalidInstance, "JET_errInvalidInstance, Ungültige Instanz"},
    {JET_errDatabaseInUse, "JET_errDatabaseInUse, Die Datenbank wird von einem anderen Programm benutzt"},
    {JET_errDatabaseNotFound, "JET_errDatabaseNotFound, Die Datenbank ist nicht angefügt"},
    {JET_errDatabaseCorrupted, "JET_errDatabaseCorrupted, Die Datenbank ist beschädigt oder hat ein fremdes Format"},
    {JET_errObjectNotFound, "JET_errObjectNotFound, Die Tabelle oder das Objekt existiert nicht"},
    {JET_errInvalidTableId, "JET_errInvalidTableId, Ungültige Tabellen-Kennung"},
    {JET_errColumnNotFound, "JET_errColumnNotFound, Die Spalte existiert nicht"},
    {JET_errNoCurrentRecord, "JET_errNoCurrentRecord, Kein aktueller Datensatz"},
    {JET_errFileNotFound, "JET_errFileNotFound, Die Datenbankdatei wurde nicht gefunden"},
};

const char* describe(JET_ERR Code) {
    for (const TErrorName& e : kErrorTexts)
        if (e.Code == Code) return e.Text;
    return nullptr;
}

}  // namespace

namespace detail {

bool ReadFileHead(const QString& FileName, QByteArray& Head, int Size) {
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(FileName.toStdString(), O_RDONLY));
    if (!fd.ok()) return false;
    Head.resize(Size);
    int got = 0;
    while (got < Size) {
        const ssize_t n = ::read(fd.get(), Head.data() + got, size_t(Size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += int(n);
    }
    Head.resize(got);
    return true;
}

}  // namespace detail

TJetFileKind JetFileKind(const QString& FileName) {
    QByteArray head;
    if (!detail::ReadFileHead(FileName, head, 16)) return TJetFileKind::Missing;
    if (head.size() >= 8 && qFromLittleEndian<quint32>(head.constData() + 4) == 0x89ABCDEFu) return TJetFileKind::Ese;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) return TJetFileKind::OwnStore;
    return TJetFileKind::Unknown;
}

JET_ERR JetGetDatabaseFileInfoW(const QString& DatabaseName, void* pvResult, uint32_t cbMax, uint32_t InfoLevel) {
    if (InfoLevel != JET_DbInfoPageSize || cbMax < 4 || !pvResult) return JET_errInvalidParameter;
    uint32_t pageSize = 0;
    JET_ERR err = JET_errSuccess;
    switch (JetFileKind(DatabaseName)) {
    case TJetFileKind::Missing: return JET_errFileNotFound;
    case TJetFileKind::Unknown: return JET_errDatabaseCorrupted;
    case TJetFileKind::OwnStore: err = detail::OwnStorePageSize(DatabaseName, pageSize); break;
    case TJetFileKind::Ese: err = detail::EsePageSize(DatabaseName, pageSize); break;
    }
    if (err == JET_errSuccess) std::memcpy(pvResult, &pageSize, 4);
    return err;
}

JET_ERR JetSetSystemParameterW(JET_INSTANCE* pinstance, JET_SESID /*sesid*/, uint32_t paramid, uintptr_t lParam,
                               const QString& szParam) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    if (pinstance && *pinstance && !e.Instances.count(*pinstance)) return JET_errInvalidInstance;
    switch (paramid) {
    case JET_paramDatabasePageSize:
        // The sizes the engine knows; our store keeps its own and only notes it.
        if (lParam != 0 && (lParam < 2048 || lParam > 65536 || (lParam & (lParam - 1)) != 0))
            return JET_errInvalidParameter;
        e.DefaultPageSize = uint32_t(lParam);
        return JET_errSuccess;
    case JET_paramRecovery: e.DefaultRecovery = szParam; return JET_errSuccess;
    default: return JET_errInvalidParameter;
    }
}

JET_ERR JetGetSystemParameterW(JET_INSTANCE /*instance*/, JET_SESID /*sesid*/, uint32_t paramid, uintptr_t* plParam,
                               char16_t* szParam, uint32_t cbMax) {
    if (paramid != JET_paramErrorToString || !plParam || !szParam) return JET_errInvalidParameter;
    const char* text = describe(JET_ERR(intptr_t(*plParam)));
    if (!text) return JET_errInvalidParameter;
    const QString t = QString::fromUtf8(text);
    const uint32_t room = cbMax / 2;
    if (room == 0) return JET_errBufferTooSmall;
    const uint32_t n = std::min<uint32_t>(uint32_t(t.size()), room - 1);
    std::memcpy(szParam, t.utf16(), n * 2);
    szParam[n] = 0;
    return uint32_t(t.size()) + 1 > room ? JET_wrnBufferTruncated : JET_errSuccess;
}

JET_ERR JetCreateInstanceW(JET_INSTANCE* pinstance, const QString& szInstanceName) {
    if (!pinstance) return JET_errInvalidParameter;
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    for (const auto& [h, inst] : e.Instances)
        if (!szInstanceName.isEmpty() && inst.Name == szInstanceName) return JET_errInstanceNameInUse;
    const JET_INSTANCE h = e.NextHandle++;
    e.Instances[h] = TInstance{szInstanceName, false};
    *pinstance = h;
    return JET_errSuccess;
}

JET_ERR JetInit(JET_INSTANCE* pinstance) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    if (!pinstance || !e.Instances.count(*pinstance)) return JET_errInvalidInstance;
    e.Instances[*pinstance].Initialised = true;
    return JET_errSuccess;
}

JET_ERR JetTerm(JET_INSTANCE instance) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    if (!e.Instances.count(instance)) return JET_errInvalidInstance;
    for (auto it = e.Sessions.begin(); it != e.Sessions.end();) {
        if (it->second.Instance == instance) {
            const JET_SESID s = it->first;
            e.dropDatabasesWhere([s](const TDatabase& d) { return d.Session == s; });
            e.dropTablesWhere([s](const TTable& t) { return t.Session == s; });
            it = e.Sessions.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = e.Attached.begin(); it != e.Attached.end();)
        it = it->first.first == instance ? e.Attached.erase(it) : std::next(it);
    e.Instances.erase(instance);
    return JET_errSuccess;
}

JET_ERR JetBeginSessionW(JET_INSTANCE instance, JET_SESID* psesid, const QString&, const QString&) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto it = e.Instances.find(instance);
    if (it == e.Instances.end() || !psesid) return JET_errInvalidInstance;
    if (!it->second.Initialised) return JET_errNotInitialized;
    const JET_SESID s = e.NextHandle++;
    e.Sessions[s] = TSession{instance};
    *psesid = s;
    return JET_errSuccess;
}

JET_ERR JetEndSession(JET_SESID sesid, JET_GRBIT /*grbit*/) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    if (!e.Sessions.count(sesid)) return JET_errInvalidSesid;
    e.dropDatabasesWhere([sesid](const TDatabase& d) { return d.Session == sesid; });
    e.dropTablesWhere([sesid](const TTable& t) { return t.Session == sesid; });
    e.Sessions.erase(sesid);
    return JET_errSuccess;
}

JET_ERR JetAttachDatabaseW(JET_SESID sesid, const QString& szFilename, JET_GRBIT grbit) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto s = e.Sessions.find(sesid);
    if (s == e.Sessions.end()) return JET_errInvalidSesid;
    const auto key = std::make_pair(s->second.Instance, szFilename);
    if (e.Attached.count(key)) return JET_errSuccess;
    std::unique_ptr<TJetStore> store;
    JET_ERR err = JET_errSuccess;
    switch (JetFileKind(szFilename)) {
    case TJetFileKind::Missing: return JET_errFileNotFound;
    case TJetFileKind::Unknown: return JET_errDatabaseCorrupted;
    case TJetFileKind::OwnStore: err = detail::OpenOwnStore(szFilename, (grbit & JET_bitDbReadOnly) != 0, store); break;
    case TJetFileKind::Ese: err = detail::OpenEseStore(szFilename, store); break;
    }
    if (err < 0) return err;
    e.Attached[key] = TAttached{std::shared_ptr<TJetStore>(std::move(store))};
    return JET_errSuccess;
}

JET_ERR JetDetachDatabaseW(JET_SESID sesid, const QString& szFilename) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto s = e.Sessions.find(sesid);
    if (s == e.Sessions.end()) return JET_errInvalidSesid;
    const JET_INSTANCE instance = s->second.Instance;
    bool found = false;
    for (auto it = e.Attached.begin(); it != e.Attached.end();) {
        if (it->first.first == instance && (szFilename.isEmpty() || it->first.second == szFilename)) {
            const QString file = it->first.second;
            e.dropDatabasesWhere([&](const TDatabase& d) {
                return d.File == file && e.Sessions.count(d.Session) && e.Sessions[d.Session].Instance == instance;
            });
            it = e.Attached.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found || szFilename.isEmpty() ? JET_errSuccess : JET_errDatabaseNotFound;
}

JET_ERR JetOpenDatabaseW(JET_SESID sesid, const QString& szFilename, const QString&, JET_DBID* pdbid,
                         JET_GRBIT /*grbit*/) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto s = e.Sessions.find(sesid);
    if (s == e.Sessions.end()) return JET_errInvalidSesid;
    auto a = e.Attached.find(std::make_pair(s->second.Instance, szFilename));
    if (a == e.Attached.end() || !pdbid) return JET_errDatabaseNotFound;
    const JET_DBID id = JET_DBID(e.NextHandle++);
    e.Databases[id] = TDatabase{sesid, szFilename, a->second.Store};
    *pdbid = id;
    return JET_errSuccess;
}

JET_ERR JetCloseDatabase(JET_SESID sesid, JET_DBID dbid, JET_GRBIT) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto d = e.Databases.find(dbid);
    if (d == e.Databases.end() || d->second.Session != sesid) return JET_errInvalidDatabaseId;
    e.dropTablesWhere([dbid](const TTable& t) { return t.Database == dbid; });
    e.Databases.erase(dbid);
    return JET_errSuccess;
}

JET_ERR JetOpenTableW(JET_SESID sesid, JET_DBID dbid, const QString& szTableName, const void*, uint32_t,
                      JET_GRBIT grbit, JET_TABLEID* ptableid) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    auto d = e.Databases.find(dbid);
    if (d == e.Databases.end() || d->second.Session != sesid) return JET_errInvalidDatabaseId;
    if (!ptableid) return JET_errInvalidParameter;
    std::unique_ptr<TJetCursor> cursor;
    const JET_ERR err = d->second.Store->OpenTable(szTableName, grbit, cursor);
    if (err < 0) return err;
    const JET_TABLEID id = e.NextHandle++;
    e.Tables[id] = TTable{sesid, dbid, d->second.Store, std::move(cursor)};
    *ptableid = id;
    return JET_errSuccess;
}

namespace {

TTable* tableOf(JET_SESID sesid, JET_TABLEID tableid) {
    TEngine& e = engine();
    auto t = e.Tables.find(tableid);
    if (t == e.Tables.end() || t->second.Session != sesid) return nullptr;
    return &t->second;
}

}  // namespace

JET_ERR JetCloseTable(JET_SESID sesid, JET_TABLEID tableid) {
    TEngine& e = engine();
    std::lock_guard lock(e.Lock);
    if (!tableOf(sesid, tableid)) return JET_errInvalidTableId;
    e.Tables.erase(tableid);
    return JET_errSuccess;
}

JET_ERR JetMove(JET_SESID sesid, JET_TABLEID tableid, int32_t cRow, JET_GRBIT) {
    std::lock_guard lock(engine().Lock);
    TTable* t = tableOf(sesid, tableid);
    return t ? t->Cursor->Move(cRow) : JET_errInvalidTableId;
}

JET_ERR JetDelete(JET_SESID sesid, JET_TABLEID tableid) {
    std::lock_guard lock(engine().Lock);
    TTable* t = tableOf(sesid, tableid);
    if (!t) return JET_errInvalidTableId;
    if (t->Store->ReadOnly()) return JET_errDatabaseFileReadOnly;
    return t->Cursor->Delete();
}

JET_ERR JetGetTableColumnInfoW(JET_SESID sesid, JET_TABLEID tableid, const QString& szColumnName, void* pvResult,
                               uint32_t cbMax, uint32_t InfoLevel) {
    std::lock_guard lock(engine().Lock);
    TTable* t = tableOf(sesid, tableid);
    if (!t) return JET_errInvalidTableId;
    if (InfoLevel != JET_ColInfo || cbMax < sizeof(JET_COLUMNDEF) || !pvResult) return JET_errInvalidParameter;
    JET_COLUMNDEF def{};
    def.cbStruct = sizeof(JET_COLUMNDEF);
    const JET_ERR err = t->Cursor->Column(szColumnName, def.columnid, def.coltyp);
    if (err < 0) return err;
    std::memcpy(pvResult, &def, sizeof def);
    return JET_errSuccess;
}

JET_ERR JetRetrieveColumns(JET_SESID sesid, JET_TABLEID tableid, JET_RETRIEVECOLUMN* pretrievecolumn,
                           uint32_t cretrievecolumn) {
    std::lock_guard lock(engine().Lock);
    TTable* t = tableOf(sesid, tableid);
    if (!t) return JET_errInvalidTableId;
    if (!pretrievecolumn && cretrievecolumn) return JET_errInvalidParameter;
    JET_ERR result = JET_errSuccess;
    for (uint32_t i = 0; i < cretrievecolumn; ++i) {
        JET_RETRIEVECOLUMN& rc = pretrievecolumn[i];
        QByteArray data;
        bool isNull = false;
        const JET_ERR err = t->Cursor->Read(rc.columnid, data, isNull);
        rc.cbActual = 0;
        if (err < 0) {
            rc.err = err;
            return err;
        }
        if (isNull) {
            rc.err = JET_wrnColumnNull;
        } else {
            rc.cbActual = uint32_t(data.size());
            const uint32_t n = std::min<uint32_t>(rc.cbData, uint32_t(data.size()));
            if (n && rc.pvData) std::memcpy(rc.pvData, data.constData(), n);
            rc.err = uint32_t(data.size()) > rc.cbData ? JET_wrnBufferTruncated : JET_errSuccess;
        }
        if (rc.err > 0 && result == JET_errSuccess) result = rc.err;
    }
    return result;
}

// --- exceptions, texts and readers ---

QString JetErrorText(JET_INSTANCE aInstance, JET_SESID aSesid, JET_ERR aError) {
    uint32_t size = 1024;
    for (;;) {
        std::vector<char16_t> buffer(size / 2, 0);
        uintptr_t code = uintptr_t(intptr_t(aError));
        JET_ERR err = JetGetSystemParameterW(aInstance, aSesid, JET_paramErrorToString, &code, buffer.data(), size);
        QString text;
        if (err == JET_errSuccess || err == JET_wrnBufferTruncated) {
            text = QString::fromUtf16(buffer.data(), qsizetype(buffer.size()));
            const qsizetype zero = text.indexOf(QChar(0));
            if (zero >= 0) text.truncate(zero);
            if (err == JET_errSuccess && text.size() >= qsizetype(size / 2) - 2) err = JET_wrnBufferTruncated;
            if (err == JET_errSuccess && text.isEmpty()) err = JET_errInvalidParameter;
        }
        if (err == JET_wrnBufferTruncated || err == JET_errBufferTooSmall) {
            size += 1024;
            continue;
        }
        if (err == JET_errSuccess) {
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            if (comma >= 0) text = text.mid(comma + 1);
            return text.trimmed();
        }
        return QStringLiteral("JET-Fehlercode %1, danach %2").arg(aError).arg(err);
    }
}

EJetBlueError::EJetBlueError(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid)
    : std::runtime_error(JetErrorText(aInstance, aSesid, aError).toStdString()), FError(aError) {}

EJetBlueSilentError::EJetBlueSilentError(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid)
    : EJetAbort(JetErrorText(aInstance, aSesid, aError).toStdString()), FError(aError) {}

void JetCheck(JET_ERR aError, JET_INSTANCE aInstance, JET_SESID aSesid, bool RaiseOnWarning, bool Silent) {
    if (aError == JET_errSuccess) return;
    if (aError > 0 && !RaiseOnWarning) return;
    if (Silent) throw EJetBlueSilentError(aError, aInstance, aSesid);
    throw EJetBlueError(aError, aInstance, aSesid);
}

JET_COLUMNID GetColumnId(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName) {
    JET_COLUMNDEF def{};
    // A column the table lacks answers id 0, which every read then reports as missing.
    if (JetGetTableColumnInfoW(sesid, tableid, ColumnName, &def, sizeof def, JET_ColInfo) != JET_errSuccess) return 0;
    return def.columnid;
}

namespace {

JET_RETRIEVECOLUMN retrieveRecord(JET_COLUMNID columnid, void* data, uint32_t size, uint32_t Tag, bool NoCopy) {
    JET_RETRIEVECOLUMN rc;
    std::memset(&rc, 0, sizeof rc);
    rc.columnid = columnid;
    rc.pvData = data;
    rc.cbData = size;
    rc.grbit = NoCopy ? JET_bitRetrieveTag : (JET_bitRetrieveTag | JET_bitRetrieveCopy);
    rc.itagSequence = Tag == 0 ? 1 : Tag;
    return rc;
}

}  // namespace

bool RetrieveFixedColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid, void* Buffer, uint32_t Size,
                         uint32_t Tag, bool NoCopy) {
    JET_RETRIEVECOLUMN rc = retrieveRecord(columnid, Buffer, Size, Tag, NoCopy);
    const JET_ERR err = JetRetrieveColumns(sesid, tableid, &rc, 1);
    const bool ok = err >= 0 && rc.err != JET_wrnColumnNull && rc.err >= 0 && rc.cbActual == Size;
    if (!ok && Buffer) std::memset(Buffer, 0, Size);
    // A failed call (no current row, a column the table lacks) is an error, not a zero value.
    JetCheck(err, 0, sesid, false, true);
    return ok;
}

bool RetrieveLongColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid, QByteArray& Stream,
                        uint32_t Tag, bool NoCopy) {
    JET_RETRIEVECOLUMN rc = retrieveRecord(columnid, nullptr, 0, Tag, NoCopy);
    JET_ERR err = JetRetrieveColumns(sesid, tableid, &rc, 1);
    if (err != JET_wrnBufferTruncated) JetCheck(err, 0, sesid, false, true);
    if (rc.err != JET_wrnBufferTruncated) JetCheck(rc.err, 0, sesid, false, true);
    Stream.resize(qsizetype(rc.cbActual));
    rc = retrieveRecord(columnid, Stream.data(), uint32_t(Stream.size()), Tag, NoCopy);
    err = JetRetrieveColumns(sesid, tableid, &rc, 1);
    JetCheck(err, 0, sesid, false, true);
    JetCheck(rc.err, 0, sesid, false, true);
    return rc.err != JET_wrnColumnNull;
}

bool RetrieveColumnText(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName, QString& Text, uint32_t Tag,
                        bool NoCopy) {
    const JET_COLUMNID id = GetColumnId(sesid, tableid, ColumnName);
    QByteArray stream;
    const bool ok = RetrieveLongColumn(sesid, tableid, id, stream, Tag, NoCopy);
    if (ok && !stream.isEmpty())
        Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(stream.constData()), stream.size() / 2);
    else
        Text.clear();
    return ok;
}

bool RetrieveColumnInt64(JET_SESID sesid, JET_TABLEID tableid, const QString& ColumnName, int64_t& Value,
                         uint32_t Tag, bool NoCopy) {
    const JET_COLUMNID id = GetColumnId(sesid, tableid, ColumnName);
    return RetrieveFixedColumn(sesid, tableid, id, &Value, sizeof Value, Tag, NoCopy);
}

}  // namespace vx::cleaning::jet
