#pragma once
// What the quarantine viewer does, without a widget: the sessions of the duplicate finder's
// quarantine, the items of one session with its index, restoring, removing, searching and the age
// clean-up. The window shows it and answers its questions through the hooks.
//
// A row keeps its own index element and its session's folder name, so a row restores exactly
// the file it lists (two former paths differing only in case go each to their own place), and an
// element whose former path is no clean absolute path is listed but never restored. Everything
// is reached with no link followed; the index is saved whole (temporary file and rename).
#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vx::tools {

struct TQuarantineSettings {
    QString FUserDataPath;    // with trailing "/"
    bool FbIsMobile = false;  // Rirozere.ini beside the program
    QString FQuarantinePath;  // with trailing "/"
    bool FbSecureDeleteQuarantine = true;
    int FCleanQuarantineOlderThan = 0;
    std::optional<int> Splitter;
};

// Fills Settings for ProgramFile; true when the data folder holds Rirozere.ini (the values found
// there are taken), false when the defaults stay. Raises vx::base::EUserDataFolderError when the
// data folder cannot be made.
bool LoadSettings(const QString& ProgramFile, TQuarantineSettings& Settings);
// Writes [Quarantine] Splitter when the data folder holds Rirozere.ini; the file's other keys stay.
void SaveLayout(const TQuarantineSettings& Settings, int ItemListWidth);

struct TQuarantineItem {
    QString FileName;    // of the former path
    QString Folder;      // of the former path
    QString CopyPath;    // session folder + NEW_NAME + ".bin"
    QString FormerPath;  // decoded ORIGINAL_NAME
    bool Restorable = false;
    bool Checked = false;
    QDomElement Element;  // this row's element of the loaded index
};

enum class TReplaceAnswer { Yes, No, ReplaceAll };
enum class TErrorAnswer { Yes, No, IgnoreAll };

class TQuarantineModel {
public:
    // The window's part; every member may stay empty (replace: no, error: no).
    std::function<TReplaceAnswer(const QString& Target)> AskReplace;
    std::function<TErrorAnswer(const QString& Text)> AskContinue;
    std::function<void(const QString& Text)> ShowError;  // "Die Datei ... konnte nicht entfernt werden!"
    std::function<void(const QString& Text)> SetAction;
    std::function<void(int Position, int Maximum)> SetProgress;
    std::function<void()> ProcessMessages;
    std::function<void()> Changed;  // sessions or items listed anew
    std::function<QDateTime()> Now;

    TQuarantineSettings Settings;
    bool FbBusy = false;
    bool FbCancel = false;

    const QStringList& Sessions() const { return sessions_; }  // folder names, file-system order
    static QString ShownName(const QString& Session);          // "_" shown as ":"
    int SelectedSession() const { return selected_; }
    std::vector<TQuarantineItem>& Items() { return items_; }
    const QString& FXMLName() const { return xmlName_; }

    void RefreshSessions();
    void ListSessions(const QString& Root);
    void SelectSession(int Row);  // and ListSessionItems
    void ListSessionItems();
    int CountCheckedItems() const;

    // btnReadRestorePointsClick: restores the checked rows; the number restored.
    int Restore();
    // EntferneausQuarantne1Click / 2Click.
    void RemoveItem(int Row);
    void RemoveSession(int Row);
    // edtSearchInvokeSearch: selects the last session whose index holds Text in a former path and
    // returns its row; -1 when none does (nothing changes then).
    int Search(const QString& Text);
    // The first item row whose file name or folder holds Text (the grid's own find); -1 when none.
    int FindItem(const QString& Text) const;
    // Deletes sessions older than FCleanQuarantineOlderThan whole days; the number deleted.
    int CleanOldSessions();

private:
    bool DeleteSessionFolder(const QString& Session);
    bool SaveIndex();
    // After items left the index: saves it (a failure is shown), or drops an emptied session.
    void saveChangedIndex(bool Changed);
    void DropEmptySession();

    QStringList sessions_;
    int selected_ = -1;
    QString root_;
    QString session_;  // folder name of the session whose items are listed
    QString xmlName_;
    QDomDocument index_;
    bool indexLoaded_ = false;
    std::vector<TQuarantineItem> items_;
    bool refreshing_ = false;  // FbRestorePointBusy
};

}  // namespace vx::tools
