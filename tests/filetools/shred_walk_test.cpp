// The two list walks against a recording stand-in for the main window and the library: order,
// the special branches, what each result logs, the cancel, the retrim and the small-file warning.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include "filetools/shred_walk.h"
#include "filetools/shredder_list.h"

using namespace vx::filetools;

namespace {

struct Line {
    QString text;
    int kind;
    QString detail;
};

class RecordingHost : public IShredHost {
public:
    // ---- what the test sets ----
    QMap<QString, int32_t> results;        // fnShredder's answer per file (default 0)
    QMap<QString, QString> failures;       // the library's failure text per file
    QSet<QString> locked;                  // CanOpenExclusive false
    QSet<QString> prefetch;                // in the prefetch folder
    QMap<QString, int64_t> sizes;          // default 10000
    QSet<QString> ssdDrives;
    bool overwriteWorks = false, overwriteThrows = false, plainDeleteWorks = true;
    QString cancelDuring;                  // FbCancel set while this file is shredded
    TDeletionOptions options;

    // ---- what the walk did ----
    std::vector<Line> lines;
    QStringList shredded;
    std::vector<TWipePurpose> purposes;
    QStringList rebootMarked;
    QList<QStringList> retrims;
    QStringList droppedRemoved;
    bool cancel = false, shredderCanceled = false;
    int stops = 0;

    bool hasLine(const QString& text) const {
        for (const Line& l : lines)
            if (l.text == text) return true;
        return false;
    }

    void Log(const QString& Msg, bool, int Kind, const QString& Detail, bool) override {
        lines.push_back({Msg, Kind, Detail});
    }
    void ShowCurrentAction(const QString&) override {}
    void ShowProgressPercent(uint32_t) override {}
    ITaskbarProgress& Taskbar() override { return taskbar_; }
    bool CancelRequested() override { return cancel; }
    void ClearCancel() override { cancel = false; }
    void SetShredderCanceled() override { shredderCanceled = true; }
    TDeletionOptions DeletionOptions() override { return options; }
    QString EraseMethodName(bool f) override { return GetEraseMethodName(options, f); }
    TWipeChoice SelectWipeMethod(TWipePurpose p, const QString&) override {
        purposes.push_back(p);
        return vx::filetools::SelectWipeMethod(options, p, {});
    }
    QString DriveRootOf(const QString& Path) override { return Path.section('/', 0, 1) + '/'; }
    bool IsDriveSSD(const QString& root) override { return ssdDrives.contains(root); }
    int64_t FileSize(const QString& p) override { return sizes.value(p, 10000); }
    bool CanOpenExclusive(const QString& p) override { return !locked.contains(p); }
    bool IsInPrefetchFolder(const QString& p) override { return prefetch.contains(p); }
    int32_t ShredFile(const QString& p, int32_t, int32_t, QString& failure) override {
        shredded << p;
        failure = failures.value(p);
        if (p == cancelDuring) {
            cancel = true;
            return 600;
        }
        return results.value(p, 0);
    }
    void StopShredder() override { ++stops; }
    bool OverwriteAndDeleteFile(const QString&) override {
        if (overwriteThrows) throw std::runtime_error("E/A-Fehler");
        return overwriteWorks;
    }
    bool DeleteFile(const QString&) override { return plainDeleteWorks; }
    bool DeleteAtReboot(const QString& p) override {
        rebootMarked << p;
        return false;
    }
    QStringList RemoveEmptiedFolders(const QStringList& folders) override {
        droppedRemoved << folders;
        return {folders.first()};
    }
    void RetrimDrives(const QStringList& roots, bool) override { retrims << roots; }

private:
    ITaskbarProgress taskbar_;
};

}  // namespace

TEST(ShredFileList, WalksFromTheLastEntryAndHandlesEachBranch) {
    RecordingHost host;
    host.locked << "/a/locked";
    host.results["/a/blocked"] = -1;
    host.failures["/a/blocked"] = "Das Dateisystem (btrfs) lässt die Daten nicht erreichen";
    QStringList files{"/a/one", "/a/Index.DAT", "/a/locked", "/a/desktop.ini", "/a/blocked", "/a/five"};
    ShredFileList(host, files, true, 60000);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(host.shredded, QStringList({"/a/five", "/a/blocked", "/a/one"}));
    EXPECT_EQ(host.rebootMarked, QStringList({"/a/Index.DAT"}));
    EXPECT_TRUE(host.hasLine("Fehler: Lösche bei Bootvorgang /a/Index.DAT"));
    EXPECT_TRUE(host.hasLine("Es sind 6 Dateien zu löschen"));
    EXPECT_TRUE(host.hasLine(ShredResultText(700)));
    // A file the library could not overwrite says why beside "blocked".
    bool blockedWithReason = false;
    for (const Line& l : host.lines)
        if (l.text == "Datei blockiert, überspringe" && l.detail.contains("btrfs")) blockedWithReason = true;
    EXPECT_TRUE(blockedWithReason);
    EXPECT_FALSE(host.shredderCanceled);
    for (TWipePurpose p : host.purposes) EXPECT_EQ(p, TWipePurpose::File);
}

TEST(ShredFileList, ACancelLeavesTheEntriesNotHandledAndNoRetrim) {
    RecordingHost host;
    host.options.cbSSDTrimAfterDelete = true;
    host.ssdDrives << "/a/";
    host.cancelDuring = "/a/3";
    QStringList files{"/a/1", "/a/2", "/a/3", "/a/4", "/a/5"};
    ShredFileList(host, files, false, -1);
    EXPECT_EQ(files, QStringList({"/a/1", "/a/2"}));
    EXPECT_TRUE(host.shredderCanceled);
    EXPECT_FALSE(host.cancel);  // cleared at the end
    EXPECT_EQ(host.stops, 1);
    EXPECT_TRUE(host.retrims.isEmpty());
    EXPECT_TRUE(host.hasLine("Abbruch durch Benutzer"));
}

TEST(ShredFileList, RetrimsOnlyTheTouchedSSDs) {
    RecordingHost host;
    host.options.cbSSDTrimAfterDelete = true;
    host.ssdDrives << "/c/";
    QStringList files{"/c/x", "/d/y", "/c/z"};
    ShredFileList(host, files, false, 0);
    ASSERT_EQ(host.retrims.size(), 1);
    EXPECT_EQ(host.retrims[0], QStringList({"/c/"}));
}

TEST(ShredFileList, PrefetchFallbackSaysWhenNothingWasOverwritten) {
    struct Case {
        bool overwriteWorks, overwriteThrows, plainDeleteWorks;
        const char* line;
        int kind;
    } cases[] = {
        {true, false, true, "Aktion erfolgreich", 0},
        {false, false, true, "Datei gelöscht, aber nicht überschrieben: /w/prefetch/A.pf", 1},
        {false, true, true, "Datei gelöscht, aber nicht überschrieben: /w/prefetch/A.pf", 1},
        {false, false, false, "Datei blockiert, überspringe", 0},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.results["/w/prefetch/A.pf"] = -1;
        host.prefetch << "/w/prefetch/A.pf";
        host.overwriteWorks = c.overwriteWorks;
        host.overwriteThrows = c.overwriteThrows;
        host.plainDeleteWorks = c.plainDeleteWorks;
        QStringList files{"/w/prefetch/A.pf"};
        ShredFileList(host, files, false, -1);
        ASSERT_FALSE(host.lines.empty());
        EXPECT_EQ(host.lines.back().text, c.line);
        EXPECT_EQ(host.lines.back().kind, c.kind);
        EXPECT_FALSE(host.hasLine("Aktion erfolgreich") && !c.overwriteWorks);
    }
}

TEST(ShredFileList, SmallFileWarningNeedsAHundredSmallFiles) {
    for (int small : {99, 100}) {
        RecordingHost host;
        QStringList files;
        for (int i = 0; i < small; ++i) {
            files << QStringLiteral("/a/s%1").arg(i);
            host.sizes[files.last()] = 4096;
        }
        files << "/a/big";  // handled last: the warning does not follow the last file alone
        host.sizes["/a/big"] = 4097;
        ShredFileList(host, files, false, 1);
        EXPECT_EQ(host.hasLine("Es wurden sehr viele kleine Dateien gelöscht"), small >= 100) << small;
    }
    // Without size bookkeeping there is no warning.
    RecordingHost host;
    QStringList files;
    for (int i = 0; i < 150; ++i) files << QStringLiteral("/a/s%1").arg(i);
    for (const QString& f : files) host.sizes[f] = 1;
    ShredFileList(host, files, false, -1);
    EXPECT_FALSE(host.hasLine("Es wurden sehr viele kleine Dateien gelöscht"));
}

TEST(ShredFileList, AnEmptyListLogsNothingAndClearsTheCancel) {
    RecordingHost host;
    host.cancel = true;
    QStringList files;
    ShredFileList(host, files, false, 0);
    EXPECT_TRUE(host.lines.empty());
    EXPECT_FALSE(host.cancel);
}

TEST(ShredAutoShredderList, KeepsLockedFilesAndRemovesOnlyEmptiedFolders) {
    RecordingHost host;
    host.options.Checked = TMethodButton::rgGutmann;
    host.locked << "/d/held";
    TShredderListModel list;
    list.Add(QStringList{"/d/a", "/d/held", "/d/b"});
    list.AddDroppedFolder("/d/kept");
    list.AddDroppedFolder("/d/emptied");
    list.SetButtonsEnabled(true);
    ShredAutoShredderList(host, list);
    EXPECT_EQ(list.Items(), QStringList({"/d/held"}));
    EXPECT_EQ(host.shredded, QStringList({"/d/b", "/d/a"}));
    for (TWipePurpose p : host.purposes) EXPECT_EQ(p, TWipePurpose::ShredderListFile);
    EXPECT_EQ(host.droppedRemoved, QStringList({"/d/kept", "/d/emptied"}));
    EXPECT_TRUE(host.hasLine(FolderKeptText.arg("/d/kept")));
    EXPECT_TRUE(list.DroppedFolders().isEmpty());
    EXPECT_FALSE(list.ButtonsEnabled());
}

TEST(ShredAutoShredderList, ACancelledRunEmptiesTheListAndRemovesNoFolder) {
    RecordingHost host;
    host.cancelDuring = "/d/c";
    TShredderListModel list;
    list.Add(QStringList{"/d/a", "/d/b", "/d/c"});
    list.AddDroppedFolder("/d/ordner");
    ShredAutoShredderList(host, list);
    EXPECT_EQ(host.shredded, QStringList({"/d/c"}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(host.droppedRemoved.isEmpty());
    EXPECT_EQ(list.DroppedFolders(), QStringList({"/d/ordner"}));
    EXPECT_FALSE(host.cancel);
    EXPECT_FALSE(host.shredderCanceled);
}
