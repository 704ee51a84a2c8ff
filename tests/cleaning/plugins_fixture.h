#pragma once
// What the tests of the plug-in tree, its runs and the plug-ins page share: a window stand-in that
// records the logbook, boxes, actions and shutdowns, plug-in folders written into the sandbox, and
// an engine whose line kinds are recorded instead of run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "base/profile_ini_file.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_tree.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/main_frame.h"
#include "frame_api/page_table.h"
#include "frame_api/plugins_host.h"
#include "frame_api/settings_model.h"
#include "tests/cleaning/cleaning_fixture.h"
#include "tests/support/sandbox.h"

namespace vxtest {

class PluginsStandIn : public vx::app::IMainFrame, public vx::app::IPluginsHost {
public:
    std::unique_ptr<vx::base::TProfileIniFile> ini = std::make_unique<vx::base::TProfileIniFile>(
        q(Sandbox::current().tmpDir()) + QStringLiteral("/Rirozere.ini"));
    vx::app::TQuillmarkSettings settings;
    vx::app::TProgramFolders folders;
    vx::app::TCancelFlags flags;
    std::atomic<bool> cancel{false};
    std::atomic<bool> shredderCanceled{false};
    QStringList log, boxes, actions, events, opened;
    QList<vx::app::TRecycleBinDrive> bins;
    bool busy = false;
    bool admin = false;
    bool interrupted = false;
    bool shutdownWorks = true;
    int shutdowns = 0;
    int logbookFrom = -1;
    int questionAnswer = vx::ui::mrNo;
    // Runs when the question is asked.
    std::function<void()> onQuestion;

    // IMainFrame
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return vx::app::pgPlugins; }
    bool IsBusy() const override { return busy; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return admin; }
    vx::base::TProfileIniFile* SettingsFile() override { return ini.get(); }
    vx::app::TQuillmarkSettings& Settings() override { return settings; }
    const vx::app::TProgramFolders& Folders() const override { return folders; }
    void ShowInfoMessage(const QString& Text) override { boxes << Text; }
    void ShowErrorMessage(const QString& Text) override { boxes << Text; }
    void OpenWithShell(const QString& Target) override { opened << Target; }
    int AskQuestionOnce(const QString& Text, int, int, bool, int, int, bool) override {
        boxes << Text;
        if (onQuestion) onQuestion();
        return questionAnswer;
    }
    void AddLogEntryEx(const QString& Msg, int Image, const QString&, bool, bool, int Kind) override {
        log << QStringLiteral("%1|%2|%3").arg(Kind).arg(Image).arg(Msg);
        events << QStringLiteral("log:") + Msg;
    }
    // IPluginsHost
    void BeginEndAction(bool Starting, bool, const QString& Name) override {
        actions << (Starting ? "+" : "-") + Name + (busy ? " busy" : "");
    }
    void BeginActionProgress(bool) override { actions << QStringLiteral("progress+"); }
    void EndActionProgress(bool) override { actions << QStringLiteral("progress-"); }
    void SetBusy(bool Busy) override { busy = Busy; }
    std::atomic<bool>& CancelFlag() override { return cancel; }
    std::atomic<bool>& ShredderCanceledFlag() override { return shredderCanceled; }
    vx::app::TCancelFlags& CancelFlags() override { return flags; }
    void SetActionInterupted(bool Interrupted) override { interrupted = Interrupted; }
    bool ShutdownSystem(QString& Reason) override {
        ++shutdowns;
        events << QStringLiteral("shutdown");
        Reason = QStringLiteral("logind sagt nein");
        return shutdownWorks;
    }
    QList<vx::app::TRecycleBinDrive> UserRecycleBins() override { return bins; }
    void CleanRecycleBin(const QString& DriveRoot, bool Simulate) override {
        events << QStringLiteral("bin:%1:%2").arg(DriveRoot).arg(Simulate);
    }
    void ShowLogbookFrom(int ReturnPage) override { logbookFrom = ReturnPage; }

    bool logged(const QString& part) const {
        for (const QString& l : log)
            if (l.contains(part)) return true;
        return false;
    }
};

// A file of the sandbox's plug-in folder ("plugins/"); its path. Windows-1252 where asked.
inline QString pluginFolder() { return q(Sandbox::current().tmpDir()) + QStringLiteral("/plugins/"); }
inline QString writePluginFile(const QString& name, const QString& text, bool ansi = false) {
    QDir().mkpath(pluginFolder());
    QFile file(pluginFolder() + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ansi ? text.toLatin1() : text.toUtf8());
    return file.fileName();
}
inline QString dataFolder() {
    const QString folder = q(Sandbox::current().tmpDir()) + QStringLiteral("/data/");
    QDir().mkpath(folder);
    return folder;
}

// The node of a path "Root\Caption" (or a root), or null.
inline vx::cleaning::TPluginNode* nodeAt(const vx::cleaning::TPluginTree& tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    vx::cleaning::TPluginNode* node = tree.ChildByCaption(nullptr, parts[0]);
    for (int i = 1; node && i < parts.size(); ++i) node = tree.ChildByCaption(node, parts[i]);
    return node;
}

// The captions of the roots, in order.
inline QStringList rootCaptions(const vx::cleaning::TPluginTree& tree) {
    QStringList out;
    for (int i = 0; i < tree.RootCount(); ++i) out << tree.Root(i)->Caption;
    return out;
}

}  // namespace vxtest
