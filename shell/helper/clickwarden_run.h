#pragma once
// One run of the context-menu helper without its window: read the list file, ask (through the
// window) for confirmation or a target, expand folders into files, copy for a move, wipe file by
// file through fnShredder with the method and rounds of the user's settings, remove the folders
// that were emptied, and handle what could not be wiped (delete at restart, failure list).
// Everything the user sees or answers goes through ClickwardenUi, so tests run it without a window.
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>

namespace vx::shell {

enum class TShredderMode { smDelete, smMove };
enum class MessageIcon { Warning, Info, Error, Question };

class ClickwardenUi {
public:
    virtual ~ClickwardenUi() = default;
    // "Sind Sie sicher, ..." with Yes and No: true for Yes.
    virtual bool ConfirmDelete(const QString& text) = 0;
    // The folder chooser of a move; false when cancelled.
    virtual bool ChooseMoveTarget(QString& folder) = 0;
    virtual void ShowMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;
    // A Yes/No question: true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text, MessageIcon icon) = 0;
    // Copies each source to the target of the same index; an existing target is never replaced
    // without the user's word. True only when every file arrived.
    virtual bool CopyFiles(const QStringList& sources, const QStringList& targets,
                           const QString& progressTitle) = 0;
    // Shows the saved failure list.
    virtual void ShowFailureList(const QString& path) = 0;

    virtual void SetAction(const QString& text) { (void)text; }
    // Percent of the current file and of all bytes; called only with changed values.
    virtual void SetProgress(int file, int overall) {
        (void)file;
        (void)overall;
    }
    virtual void LogChanged() {}
    virtual void PumpMessages() {}
    virtual void PlaySignal() {}
    // The run was cancelled: the window goes (the run still finishes its remaining steps).
    virtual void CloseWindow() {}
};

// The settings of a wipe run from the user's Rirozere.ini, [General].
struct ShredderSettings {
    bool ShowListWithCopyErrorFiles = true;
    bool Signal = true;
    int EraseMethod = 0;
    int RoundsFiles = 1;
};
ShredderSettings ReadShredderSettings(const QString& iniFile);

// "/a/b/" -> "/a/", "/a" -> "/", "/" -> "/"; empty stays empty.
QString GetParentFolder(const QString& path);
// Makes the entries of list relative to their common root folder (see the callers for the
// flags); false for an empty list. Entries on this system always share "/" at least.
bool GetCommonRootFolder(QStringList& list, QString& root, bool fileFolderIsRoot, bool keepFiles,
                         bool keepFolders);
// German text of a wipe result code.
QString ResultText(int code);
// color="#rrggbb"
QString ColorToHtml(const QColor& color);

// Reads a list file: line 1 the mode, then one path per line. Running as administrator, a file
// that another user could have written is refused. The list file is deleted after reading when it
// is one of ours ("VXS" + hex + ".tmp"). False with a German reason on failure.
bool ReadContextListFile(const QString& path, TShredderMode& mode, QStringList& paths,
                         QString& error);

// Removes folder once the run has emptied it: sub-folders left without content go, deepest first;
// with removeLinks symbolic links go too (they hold no data). A regular file or any other entry
// keeps its folders, and nothing on another volume is touched. True when folder is gone.
bool RemoveEmptiedFolder(const QString& folder, bool removeLinks);

class ClickwardenRun {
public:
    ClickwardenRun(ClickwardenUi& ui, QString userDataPath, bool admin);

    // The whole run for the program's arguments (the first is the list file).
    void Run(const QStringList& arguments);
    // btnAbbruchClick: stops the wipe in progress.
    void Cancel();

    bool ExpandFileList();
    bool ExpandFolderList();
    bool CopyExternListToTarget();
    bool ShredList();
    // Asks the service to delete the file at the next system start; false (with why) when it
    // cannot: no administrator rights, a path the request cannot carry, or no service.
    bool DeleteAtReboot(const QString& path, QString* why = nullptr);
    void AddMiniLog(const QString& caption, const QString& text, const QColor& color);

    // Test seam: the pause after a run (1.1 s in 11 steps).
    int EndPauseSteps = 11;

    // The run's state under the names the window and the tests know.
    bool FbAdmin = false;
    bool FbCancel = false;
    bool FbShowListWithCopyErrorFiles = true;
    bool FbSignal = true;
    QString FExternDataFile;
    TShredderMode FModus = TShredderMode::smDelete;
    QStringList FExternStringList;
    QStringList FDirectoryList;
    QStringList FEmptyDirectories;
    QStringList FSelectedPaths;  // the full paths of the list file, without trailing slashes
    QString FMoveTarget;
    QStringList FMoveTargetFileNames;
    QStringList FCopyErrorFiles;
    int FEraseMethod = 0;
    int FRoundsFiles = 1;
    uint32_t FLastError = 0;
    QString FUserDataPath;
    QString FFailureListFile;  // the failure list written by the last run
    QStringList MiniLog;       // HTML lines, newest first

    ClickwardenUi& Ui() { return ui_; }
    qint64 GrandTotal() const { return grandTotal_; }

private:
    static void OnShredProgress(const char16_t* name, uint64_t total, uint64_t done,
                                uint32_t percent, intptr_t ctx1, intptr_t ctx2);
    static void OnShredError(const char16_t* text, int32_t kind, int32_t code, intptr_t ctx1,
                             intptr_t ctx2);
    void handleFailures();
    void removeFolders(const QStringList& folders, bool removeLinks);

    // A source as it was when its copy was taken (device, inode, size, change and modification
    // times): a move wipes a source only while it is still so.
    using SourceState = std::array<int64_t, 7>;
    static bool sourceState(const QString& path, SourceState& state);
    std::map<QString, SourceState> copiedSources_;
    // Sources kept because they changed after their copy: never marked for deletion at restart.
    QStringList changedSources_;

    ClickwardenUi& ui_;
    qint64 grandTotal_ = 0;
    qint64 runningSum_ = 0;
    int shownFile_ = -1;
    int shownOverall_ = -1;
};

}  // namespace vx::shell
