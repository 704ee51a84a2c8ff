#include "cleaning/ie/web_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <vector>

#include "base/paths.h"
#include "cleaning/ie/ie_tools.h"
#include "cleaning/jet/jet.h"
#include "platform/descriptor_walk.h"
#include "platform/file_rename.h"

namespace vx::cleaning::ie {

using namespace vx::cleaning::jet;
using detail::DescribeRun;
using detail::RunTool;

namespace {

const QString kSearchService = QStringLiteral("WSearch");

// The entry (regular file, reached with no link) exists.
bool fileExists(const QString& Path) {
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(Path.toStdString(), entry)) return false;
    struct stat st {};
    return fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Removes a plain file reached with no link; True when it is gone.
bool removeFile(const QString& Path) {
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(Path.toStdString(), entry)) return errno == ENOENT;
    struct stat st {};
    if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    return vx::platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino) == 0;
}

// Older copies of the database hold the rows of before: overwritten before they go.
bool wipeFile(const QString& Path) { return !fileExists(Path) || vx::base::WipeFile(Path, 1, true, {}, true); }

QString integRawOf(const QString& File) {
    const QFileInfo info(File);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".INTEG.RAW"));
}

bool isOwnStore(const QString& File) { return JetFileKind(File) == TJetFileKind::OwnStore; }

class TRun {
public:
    TRun(bool Simulate, int Flags, const TWebCacheStepCallback& Step, const TWebCacheFileCallback& File,
         const TEndProcessQuestion& MayEnd)
        : simulate_(Simulate), flags_(Flags), step_(Step), file_(File), mayEnd_(MayEnd) {}

    bool Execute();

private:
    bool step(const QString& Item, const QString& Step, int Code) { return step_ ? step_(Item, Step, Code) : true; }
    void error(const QString& Operation, const QString& Text) { step(Operation, Text, -5); }
    // Runs a Jet call; its failure is reported and answered False.
    bool check(const QString& Operation, JET_ERR Err, JET_INSTANCE Instance = 0, JET_SESID Sesid = 0) {
        try {
            JetCheck(Err, Instance, Sesid, false, true);
            return true;
        } catch (const EJetBlueSilentError& e) {
            error(Operation, e.Message());
            return false;
        }
    }
    void databaseWork(bool& Failed);
    void cleanContainers(JET_INSTANCE Instance, JET_SESID Sesid, JET_DBID Dbid);
    void walkRows(JET_INSTANCE Instance, JET_SESID Sesid, JET_DBID Dbid, const QString& Table, bool DeleteRows,
                  bool ListRows);

    bool simulate_;
    int flags_;
    const TWebCacheStepCallback& step_;
    const TWebCacheFileCallback& file_;
    const TEndProcessQuestion& mayEnd_;
    QString database_;
    bool readOnly_ = false;    // a real ESE file: listed, never changed
    bool walkDone_ = false;    // the container walk reached its end
    bool cancelled_ = false;   // a callback answered False during the walk
    int listed_ = 0;           // rows of a read-only file met in a real run
    bool result_ = false;
};

bool TRun::Execute() {
    database_ = WebCacheDatabaseFile();
    bool goOn = step(QStringLiteral("Starte Bereinigung"), QString(), 0);
    // Edge holds the database while it runs; it is ended only when the user agrees.
    if (!simulate_ && detail::ProcessRunning(QStringLiteral("MicrosoftEdge.exe"))) {
        goOn = step(QString(), QStringLiteral("Beende alle Instanzen von Edge"), 0);
        if (goOn && mayEnd_ && mayEnd_(QStringLiteral("MicrosoftEdge.exe")))
            EndProcessesByName(QStringLiteral("MicrosoftEdge.exe"));
    }
    goOn = step(QString(), QStringLiteral("Halte Indexierungsindex an"), 9);
    if (goOn) {
        if (!simulate_) {
            if (StopServiceByNet(kSearchService))
                step(QString(), QStringLiteral("Indexierungsindex angehalten"), 10);
            else
                step(QString(), QStringLiteral("Indexierungsindex kann nicht angehalten werden"), -10);
        }
        goOn = step(QString(), QStringLiteral("Entsperre WebCache Datenbank"), 2);
        if (goOn) {
            bool wasLocked = false;
            const int lockState = simulate_ ? vx::base::GetFileLockState(database_)
                                            : ReleaseWebCacheLock(database_, wasLocked, mayEnd_);
            if (lockState == 0) error(QStringLiteral("Open Database"), QStringLiteral("nicht gefunden: ") + database_);
            if (lockState == 1)
                error(QStringLiteral("Open Database"),
                      QStringLiteral("wird von einem anderen Programm benutzt: ") + database_);
            readOnly_ = JetFileKind(database_) == TJetFileKind::Ese;
            if (lockState == 2) {
                step(QString(), QStringLiteral("Bringe WebCache in konsistenten Zustand"), 3);
                if (!simulate_) {
                    if (RepairWebCache(database_, 1))
                        step(QString(), QStringLiteral("WebCache Repair OK"), 4);
                    else
                        step(QString(), QStringLiteral("WebCache Repair Fehler"), 4);
                }
            }
            int attempt = 0;
            for (;;) {
                bool failed = false;
                if (lockState == 2) databaseWork(failed);
                if (lockState == 2 && failed && attempt < 2 && !cancelled_ && !simulate_) {
                    ++attempt;
                    step(QString(), QStringLiteral("Kann nicht auf Datenbank zugreifen, versuche Reparatur"), 7);
                    if (RepairWebCache(database_, attempt))
                        step(QString(), QStringLiteral("Reparatur scheinbar OK"), 8);
                    else
                        step(QString(), QStringLiteral("Reparatur scheinbar mit Fehlern"), 8);
                    continue;
                }
                break;
            }
        }
        if (!simulate_) {
            if (StartServiceByNet(kSearchService))
                step(QString(), QStringLiteral("Indexierungsindex gestartet"), 12);
            else
                step(QString(), QStringLiteral("Indexierungsindex kann nicht gestartet werden"), -12);
        }
    }
    step(QStringLiteral("Beende Bereinigung"), QString(), 99);
    return result_;
}

void TRun::databaseWork(bool& Failed) {
    uint32_t pageSize = 0;
    if (!check(QStringLiteral("GetDatabaseFileInfo"),
               JetGetDatabaseFileInfoW(database_, &pageSize, sizeof pageSize, JET_DbInfoPageSize))) {
        Failed = true;
        return;
    }
    JetSetSystemParameterW(nullptr, 0, JET_paramDatabasePageSize, pageSize, QString());
    JetSetSystemParameterW(nullptr, 0, JET_paramRecovery, 0, QStringLiteral("OFF"));
    JET_INSTANCE instance = 0;
    if (!check(QStringLiteral("CreateInstance"), JetCreateInstanceW(&instance, QStringLiteral("minstance")))) return;
    if (!check(QStringLiteral("Init"), JetInit(&instance), instance)) {
        Failed = true;
        JetTerm(instance);
        return;
    }
    JET_SESID sesid = 0;
    if (!check(QStringLiteral("Begin Session"), JetBeginSessionW(instance, &sesid, QString(), QString()), instance)) {
        Failed = true;
        JetTerm(instance);
        return;
    }
    // A simulation, and every real ESE file, is read only: nothing of the file can change.
    const JET_GRBIT attach = JET_bitDbExclusive | ((simulate_ || readOnly_) ? JET_bitDbReadOnly : 0);
    JET_DBID dbid = 0;
    if (!check(QStringLiteral("Attach Database"), JetAttachDatabaseW(sesid, database_, attach), instance, sesid)) {
        Failed = true;
    } else if (!check(QStringLiteral("Open Database"),
                      JetOpenDatabaseW(sesid, database_, QString(), &dbid, attach), instance, sesid)) {
        Failed = true;
    } else {
        cleanContainers(instance, sesid, dbid);
        JetCloseDatabase(sesid, dbid, 0);
    }
    // Step 12: detach, compact, end.
    JetDetachDatabaseW(sesid, database_);
    if (!simulate_ && !readOnly_ && !cancelled_) {
        step(QString(), QStringLiteral("Defragmentiere Datenbank Start"), 4);
        if (DefragWebCache(database_) && SwapInDefraggedWebCache(database_))
            step(QString(), QStringLiteral("Defragmentiere Datenbank erfolgreich"), 5);
        step(QString(), QStringLiteral("Defragmentiere Datenbank Ende"), 6);
    }
    // Done only when every container was gone through; a real ESE file is only ever listed.
    result_ = result_ || (walkDone_ && !Failed && (simulate_ || !readOnly_));
    JetEndSession(sesid, 9);
    JetTerm(instance);
}

void TRun::cleanContainers(JET_INSTANCE Instance, JET_SESID Sesid, JET_DBID Dbid) {
    struct TContainer {
        int64_t Id;
        QString Name, Directory;
    };
    std::vector<TContainer> containers;
    JET_TABLEID table = 0;
    if (!check(QStringLiteral("OpenTable:Containers"),
               JetOpenTableW(Sesid, Dbid, QStringLiteral("Containers"), nullptr, 0, JET_bitTableReadOnly, &table),
               Instance, Sesid))
        return;
    try {
        JET_ERR err = JetMove(Sesid, table, JET_MoveFirst, 0);
        while (err == JET_errSuccess) {
            QString name, directory;
            if (RetrieveColumnText(Sesid, table, QStringLiteral("Name"), name, 0, false) &&
                RetrieveColumnText(Sesid, table, QStringLiteral("Directory"), directory, 0, false)) {
                int64_t id = 0;
                if (RetrieveColumnInt64(Sesid, table, QStringLiteral("ContainerID"), id, 0, false))
                    containers.push_back({id, name.trimmed(), directory.trimmed()});
            }
            err = JetMove(Sesid, table, JET_MoveNext, 0);
        }
        if (err != JET_errNoCurrentRecord) JetCheck(err, Instance, Sesid, false, true);
    } catch (const EJetBlueSilentError& e) {
        error(QStringLiteral("OpenTable:Containers"), e.Message());
        JetCloseTable(Sesid, table);
        return;
    }
    JetCloseTable(Sesid, table);
    if (readOnly_ && !simulate_)
        step(QString(),
             QStringLiteral("Die WebCache Datenbank ist eine ESE-Datei: sie wird nur gelesen, nichts wird gelöscht"),
             1);
    const bool listOnly = simulate_ || readOnly_;

    step(QString(), QStringLiteral("Verzeichnis Routinen Start"), 1);
    for (const TContainer& c : containers) {
        const QString tableName = QStringLiteral("Container_%1").arg(c.Id);
        const QString folder = c.Directory;
        const int bit = WebCacheContainerBit(flags_, c.Name, c.Directory);
        bool deleteRows = false;
        bool listRows = false;
        if (bit != 0) {
            const bool folderExists = !folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink();
            if (folderExists) {
                if (listOnly) {
                    step(folder, QString(), 1);
                } else {
                    deleteRows = step(folder, QString(), 1);
                }
                vx::base::DeleteFolderTree(folder, false, file_, true, QString(), false, !deleteRows);
                listRows = listOnly;
            }
            // Cookies, downloads, feeds and DOM storage lose their rows even without a folder.
            if (bit == wcCookies || bit == wcDownloads || bit == wcFeeds || bit == wcDomStore) {
                deleteRows = !listOnly;
                listRows = listOnly;
            }
        }
        step(QString(), QStringLiteral("Verzeichnis Routinen Ende"), 1);
        walkRows(Instance, Sesid, Dbid, tableName, deleteRows, listRows);
        if (cancelled_) return;
    }
    walkDone_ = true;
    if (listed_ > 0)
        step(QString(), QStringLiteral("WebCache (ESE-Datei): %1 Einträge gelesen, keiner gelöscht").arg(listed_), 1);
}

void TRun::walkRows(JET_INSTANCE Instance, JET_SESID Sesid, JET_DBID Dbid, const QString& Table, bool DeleteRows,
                    bool ListRows) {
    JET_TABLEID table = 0;
    const JET_GRBIT options = JET_bitTableDenyWrite | JET_bitTableDenyRead | JET_bitTableUpdatable;
    const JET_ERR openErr = JetOpenTableW(Sesid, Dbid, Table, nullptr, 0, options, &table);
    if (!check(QStringLiteral("OpenTable:") + Table, openErr, Instance, Sesid)) return;
    JET_ERR move = JetMove(Sesid, table, JET_MoveFirst, 0);
    while (move == JET_errSuccess) {
        QString url;
        try {
            RetrieveColumnText(Sesid, table, QStringLiteral("Url"), url, 0, false);
        } catch (const EJetBlueSilentError& e) {
            error(QStringLiteral("Url"), e.Message());
        }
        url = url.trimmed();
        if (DeleteRows) {
            const JET_ERR del = JetDelete(Sesid, table);
            if (del != JET_errNoCurrentRecord) {
                if (check(QStringLiteral("Delete ROW"), del, Instance, Sesid) && !step(url, QString(), 3)) {
                    cancelled_ = true;
                    break;
                }
            }
        } else if (ListRows && !simulate_) {
            // A real run on a file that is only read: counted, never shown as deleted.
            ++listed_;
        } else if (ListRows && !step(url, QString(), 3)) {
            cancelled_ = true;
            break;
        }
        move = JetMove(Sesid, table, JET_MoveNext, 0);
        if (move != JET_errSuccess && move != JET_errNoCurrentRecord) check(QStringLiteral("Move"), move, Instance, Sesid);
    }
    JetCloseTable(Sesid, table);
}

}  // namespace

bool GetWebCachePath(QString& Path) {
    const QString local = vx::base::GetLocalAppDataFolder();
    if (local.isEmpty()) {
        Path.clear();
        return false;
    }
    Path = vx::base::IncludeTrailingBackslash(local) + QStringLiteral("Microsoft/Windows/WebCache/");
    return QFileInfo(Path).isDir();
}

QString WebCacheDatabaseFile() {
    QString folder;
    GetWebCachePath(folder);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("WebCacheV01.dat");
}

int WebCacheContainerBit(int Flags, const QString& Name, const QString& Directory) {
    const QString entry = Name + QLatin1Char('|') + Directory;
    struct TTest {
        int Bit;
        bool Applies;
    };
    const TTest tests[] = {
        {wcContent, Name.startsWith(QLatin1String("Content"), Qt::CaseInsensitive)},
        {wcHistory, Name.startsWith(QLatin1String("MSHist"), Qt::CaseInsensitive) ||
                        Name.startsWith(QLatin1String("History"), Qt::CaseInsensitive)},
        {wcCookies, Name.startsWith(QLatin1String("Cookies"), Qt::CaseInsensitive)},
        {wcDownloads, entry.contains(QLatin1String("download"), Qt::CaseInsensitive)},
        {wcFeeds, entry.contains(QLatin1String("feed"), Qt::CaseInsensitive)},
        {wcDomStore, entry.contains(QLatin1String("DomStore"), Qt::CaseInsensitive)},
    };
    for (const TTest& t : tests)
        if (t.Applies && (Flags & t.Bit)) return t.Bit;
    return 0;
}

bool CleanWebCache(bool Simulate, int Flags, const TWebCacheStepCallback& StepCallback,
                   const TWebCacheFileCallback& FileCallback, const TEndProcessQuestion& MayEndProcess) {
    if ((Flags & 0xFFFF) == 0) return true;
    TRun run(Simulate, Flags, StepCallback, FileCallback, MayEndProcess);
    return run.Execute();
}

int ReleaseWebCacheLock(const QString& File, bool& WasLocked, const TEndProcessQuestion& MayEndProcess) {
    WasLocked = false;
    int state = vx::base::GetFileLockState(File);
    if (state != 1) return state;
    WasLocked = true;
    for (const QString& program : {QStringLiteral("taskhostw.exe"), QStringLiteral("dllhost.exe")}) {
        if (detail::ProcessRunning(program) && MayEndProcess && MayEndProcess(program)) EndProcessesByName(program);
        detail::Pause(detail::PauseMs());
        state = vx::base::GetFileLockState(File);
        if (state != 1) break;
    }
    return state;
}

bool RepairWebCache(const QString& File, int Mode) {
    bool result = false;
    if (isOwnStore(File)) {
        QString why;
        result = OwnStoreQuickCheck(File, why);
    } else if (JetFileKind(File) != TJetFileKind::Ese) {
        // Never for a real ESE file: its repair mode may drop data, and such files are only read.
        const QFileInfo info(File);
        const QStringList args = Mode == 1 ? QStringList{QStringLiteral("/R"), QStringLiteral("V01"),
                                                         QStringLiteral("/i"), QStringLiteral("/t"),
                                                         QStringLiteral("/a")}
                                           : QStringList{QStringLiteral("/P"), File, QStringLiteral("/o")};
        const detail::TToolRun run =
            RunTool(QStringLiteral("esentutl"), args, info.absolutePath(), detail::ToolTimeoutMs());
        result = run.Started && !run.TimedOut && run.ExitCode == 0;
    }
    const QString raw = integRawOf(File);
    if (fileExists(raw)) {
        detail::Pause(detail::PauseMs());
        if (!removeFile(raw)) {
            detail::Pause(detail::PauseMs());
            removeFile(raw);
        }
    }
    return result;
}

bool DefragWebCache(const QString& File) {
    const QString target = File + QStringLiteral(".defrag");
    if (!wipeFile(target)) return false;
    if (isOwnStore(File)) {
        QString why;
        if (OwnStoreVacuumInto(File, target, why) && fileExists(target)) return true;
        wipeFile(target);
        return false;
    }
    if (JetFileKind(File) == TJetFileKind::Ese) return false;
    const detail::TToolRun run =
        RunTool(QStringLiteral("esentutl"),
                {QStringLiteral("/D"), File, QStringLiteral("/p"), QStringLiteral("/t"), target},
                QFileInfo(File).absolutePath(), detail::ToolTimeoutMs());
    if (run.Started && !run.TimedOut && run.ExitCode == 0 && fileExists(target)) return true;
    wipeFile(target);
    return false;
}

bool SwapInDefraggedWebCache(const QString& File) {
    const QString defrag = File + QStringLiteral(".defrag");
    const QString backup = File + QStringLiteral(".backup");
    if (!fileExists(defrag)) return false;
    QString why;
    // A copy that does not open never replaces the database.
    if (!isOwnStore(defrag) || !OwnStoreQuickCheck(defrag, why)) {
        wipeFile(defrag);
        return false;
    }
    if (!wipeFile(backup)) return false;
    if (fileExists(File) &&
        vx::platform::renameNoReplace(File.toStdString(), backup.toStdString()) != 0)
        return false;
    if (vx::platform::renameNoReplace(defrag.toStdString(), File.toStdString()) != 0) {
        vx::platform::renameNoReplace(backup.toStdString(), File.toStdString());
        return false;
    }
    // Only once the new file stands and opens does the old one, with the deleted rows, go.
    if (isOwnStore(File) && !OwnStoreQuickCheck(File, why)) return false;
    wipeFile(backup);
    return fileExists(File);
}

bool StopServiceByNet(const QString& Name) {
    const detail::TToolRun run = RunTool(QStringLiteral("net"), {QStringLiteral("Stop"), Name}, QString(),
                                         detail::ToolTimeoutMs());
    return run.Started && !run.TimedOut && run.ExitCode == 0;
}

bool StartServiceByNet(const QString& Name) {
    const detail::TToolRun run = RunTool(QStringLiteral("net"), {QStringLiteral("Start"), Name}, QString(),
                                         detail::ToolTimeoutMs());
    return run.Started && !run.TimedOut && (run.ExitCode == 0 || run.ExitCode == 2);
}

}  // namespace vx::cleaning::ie
