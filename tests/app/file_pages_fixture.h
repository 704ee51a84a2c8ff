#pragma once
// A stand-in for the main window as the file-manager and directories pages see it: boxes answered
// from a queue and recorded, the logbook as lines, the administrator flag and the shredding runs
// under the test's control.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <deque>

#include "frame_api/main_frame.h"
#include "frame_api/settings_model.h"
#include "filetools/file_pages_frame.h"
#include "filetools/shredder_list.h"

class StandInFrame : public vx::app::IMainFrame, public vx::filetools::IFilePagesFrame {
public:
    // ---- what the test sets ----
    bool admin = true;
    std::deque<int> answers;  // for AskQuestion and ShowMessageDialog; empty: No
    // ---- what the pages did ----
    QStringList log, questions, boxes, actions;
    QList<QStringList> shredRuns;
    int autoShredRuns = 0;
    QStringList shown;  // ShowFolderInExplorer: "folder|name"
    vx::filetools::TShredderListModel list;
    bool busy = false;
    std::atomic<bool> cancel{false};
    vx::app::TQuillmarkSettings settings;

    int next() {
        if (answers.empty()) return vx::ui::mrNo;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    // ---- IMainFrame ----
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return 0; }
    bool IsBusy() const override { return busy; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return admin; }
    vx::base::TProfileIniFile* SettingsFile() override { return nullptr; }
    vx::app::TQuillmarkSettings& Settings() override { return settings; }
    int ShowMessageDialog(const QString&, const QString& Text, vx::ui::tIconName, vx::ui::tButtons) override {
        boxes << Text;
        return next();
    }
    int AskQuestion(const QString& Text) override {
        questions << Text;
        return next();
    }
    void ShowWarningMessage(const QString& Text) override { boxes << Text; }
    void ShowErrorMessage(const QString& Text) override { boxes << Text; }
    void AddLogEntryEx(const QString& Msg, int, const QString& Detail, bool, bool, int Kind) override {
        log << (Kind ? QString::number(Kind) + ":" : QString()) + Msg + (Detail.isEmpty() ? "" : " / " + Detail);
    }

    // ---- IFilePagesFrame ----
    void SetBusy(bool Busy) override { busy = Busy; }
    std::atomic<bool>& CancelFlag() override { return cancel; }
    void BeginEndAction(bool Starting, bool, const QString& Name) override {
        actions << (Starting ? "+" : "-") + Name;
    }
    void BeginActionProgress(bool) override {}
    void EndActionProgress(bool) override {}
    void ShowProgress(bool, int, int, int, int, bool) override {}
    void ShowCurrentActionInfo(const QString&) override {}
    QString RandomWaitingText() override { return "..."; }
    QString GetEraseMethodName(bool) override { return "Test"; }
    vx::filetools::TShredderListModel& ShredderList() override { return list; }
    void ShredAutoShredderList() override {
        ++autoShredRuns;
        list.Clear();
        list.SetButtonsEnabled(false);
    }
    void ShredFileList(QStringList& Files, bool, qint64) override {
        shredRuns << Files;
        Files.clear();
    }
    void AddSecureZoneDialog(const QString&) override {}
    void AnalyseFolder(const QString&) override {}
    void ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool) override {
        shown << Folder + "|" + FileName;
    }
};
