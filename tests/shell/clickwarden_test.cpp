// The context-menu helper's run with the real wiping library on real trees: delete and move,
// cancel, files that cannot be wiped, delete at restart through a stand-in service queue, the
// settings, the list file and the path helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

#include "base/file_operation.h"
#include "base/folder_walks.h"
#include "platform/ipc_queue.h"
#include "shell/helper/clickwarden_run.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/link_race.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::shell;
using vxtest::Sandbox;

QString q(const std::string& s) { return QString::fromStdString(s); }
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class AnswerEverything : public vx::base::FileOpInteraction {
public:
    explicit AnswerEverything(vx::base::ConflictChoice conflict) : conflict_(conflict) {}
    bool ConfirmDelete(const QStringList&, bool) override { return true; }
    bool ConfirmCreateFolder(const QString&) override { return true; }
    vx::base::ConflictChoice ResolveConflict(const QString&, const QString&, bool,
                                             bool&) override {
        return conflict_;
    }
    vx::base::ErrorChoice ReportError(const QString&) override {
        return vx::base::ErrorChoice::Cancel;
    }
    bool ConfirmDeleteWithoutTrash(const QString&) override { return false; }

private:
    vx::base::ConflictChoice conflict_;
};

struct FakeUi : ClickwardenUi {
    bool confirm = true;
    QString target;
    bool yes = true;
    std::vector<QString> messages;   // "caption|text"
    std::vector<QString> questions;  // captions
    QStringList shownLists;
    int progressReports = 0;
    int closed = 0;
    std::function<void()> onPump;
    vx::base::ConflictChoice conflict = vx::base::ConflictChoice::Skip;
    std::function<void()> afterCopy;

    bool ConfirmDelete(const QString&) override {
        questions.push_back(QStringLiteral("confirm"));
        return confirm;
    }
    bool ChooseMoveTarget(QString& folder) override {
        folder = target;
        return !target.isEmpty();
    }
    void ShowMessage(const QString& caption, const QString& text, MessageIcon) override {
        messages.push_back(caption + QLatin1Char('|') + text);
    }
    bool AskYesNo(const QString& caption, const QString&, MessageIcon) override {
        questions.push_back(caption);
        return yes;
    }
    bool CopyFiles(const QStringList& sources, const QStringList& targets,
                   const QString&) override {
        vx::base::FileOpOptions options;
        options.multipleDests = true;
        options.noConfirmNewDir = true;
        AnswerEverything answers(conflict);
        const bool ok = vx::base::RunFileOperation(vx::base::FileOpKind::Copy, sources, targets,
                                                   options, answers)
                            .succeeded;
        if (afterCopy) afterCopy();
        return ok;
    }
    void ShowFailureList(const QString& path) override { shownLists << path; }
    void SetProgress(int, int) override { ++progressReports; }
    void PumpMessages() override {
        if (onPump) onPump();
    }
    void CloseWindow() override { ++closed; }
};

class ClickwardenTest : public ::testing::Test {
protected:
    void SetUp() override {
        userData_ = Sandbox::current().dataHome() + "/VXQuillmark/";
        QDir().mkpath(q(userData_));
    }

    // A list file as the extension writes it.
    std::string writeList(const std::string& mode, const std::vector<std::string>& paths,
                          const std::string& name = "VXS1A2B.tmp") {
        std::string text = "\xEF\xBB\xBF" + mode + "\r\n";
        for (const auto& p : paths) text += p + "\r\n";
        const std::string path = Sandbox::current().writeFile(name, text);
        chmod(path.c_str(), 0600);
        return path;
    }

    std::unique_ptr<ClickwardenRun> makeRun(bool admin = true) {
        auto run = std::make_unique<ClickwardenRun>(ui_, q(userData_), admin);
        run->EndPauseSteps = 0;
        return run;
    }

    bool logHas(const ClickwardenRun& run, const QString& text) {
        for (const QString& line : run.MiniLog)
            if (line.contains(text)) return true;
        return false;
    }

    FakeUi ui_;
    std::string userData_;
};

TEST_F(ClickwardenTest, DeleteModeWipesEveryFileAndRemovesTheFoldersLeavingNothingOnTheVolume) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 48ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string mp = image.mountPoint();
    auto marker = [](char c) { return std::string("VXSHELL-MARKER-") + c + std::string(4000, c); };
    const auto& box = Sandbox::current();
    box.writeFile(mp + "/sel/a.txt", marker('A'));
    box.writeFile(mp + "/sel/sub/b.bin", marker('B'));
    box.writeFile(mp + "/sel/.versteckt", marker('C'));
    box.writeFile(mp + "/single.txt", marker('D'));
    const std::string outside = box.writeFile(mp + "/outside.txt", "kept");
    QDir().mkpath(q(mp + "/sel/sub/leer"));
    ASSERT_EQ(symlink(outside.c_str(), (mp + "/sel/link").c_str()), 0);
    const std::string list = writeList("del", {mp + "/sel", mp + "/single.txt"});

    auto run = makeRun();
    run->Run({q(list)});

    EXPECT_FALSE(exists(mp + "/sel"));
    EXPECT_FALSE(exists(mp + "/single.txt"));
    EXPECT_EQ(vxtest::readFile(outside), "kept");  // a link goes, never what it points to
    EXPECT_FALSE(exists(list));                     // read, then deleted
    EXPECT_TRUE(ui_.messages.empty()) << ui_.messages[0].toStdString();
    EXPECT_EQ(ui_.questions, std::vector<QString>{QStringLiteral("confirm")});
    EXPECT_TRUE(run->FCopyErrorFiles.isEmpty());
    ASSERT_TRUE(image.unmount());
    for (char c : {'A', 'B', 'C', 'D'}) EXPECT_FALSE(image.imageContains(marker(c))) << c;
}

TEST_F(ClickwardenTest, DeclinedConfirmationWipesNothing) {
    const std::string file = Sandbox::current().writeFile("bleibt.txt", "x");
    ui_.confirm = false;
    makeRun()->Run({q(writeList("del", {file}))});
    EXPECT_TRUE(exists(file));
}

TEST_F(ClickwardenTest, OnlyEmptyFoldersSelectedAreRemovedWithoutWiping) {
    const auto& box = Sandbox::current();
    const std::string folder = box.makeDir("nur/leer/tiefer");
    auto run = makeRun();
    run->Run({q(writeList("DEL", {box.tmpDir() + "/nur"}))});
    EXPECT_FALSE(exists(box.tmpDir() + "/nur"));
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ClickwardenTest, MoveRecreatesTheSelectionBelowTheTargetAndWipesTheSources) {
    const auto& box = Sandbox::current();
    const std::string a = box.makeDir("A");
    box.writeFile("A/x.txt", "inhalt x");
    box.writeFile("A/B/y.txt", "inhalt y");
    QDir().mkpath(q(a + "/B/E"));
    const std::string t = box.tmpDir() + "/T";
    ui_.target = q(t);

    auto run = makeRun();
    run->Run({q(writeList("mov", {a + "/x.txt", a + "/B"}))});

    EXPECT_EQ(vxtest::readFile(t + "/x.txt"), "inhalt x");
    EXPECT_EQ(vxtest::readFile(t + "/B/y.txt"), "inhalt y");
    EXPECT_TRUE(QFileInfo(q(t + "/B/E")).isDir());
    EXPECT_FALSE(exists(a + "/x.txt"));
    EXPECT_FALSE(exists(a + "/B"));
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ClickwardenTest, MoveTakesLinksAsLinksAndNeverWipesWhatTheyPointTo) {
    const auto& box = Sandbox::current();
    const std::string outside = box.writeFile("draussen/wert.txt", "bleibt");
    box.makeDir("draussen/ordner");
    box.writeFile("draussen/ordner/auch.txt", "bleibt auch");
    const std::string b = box.makeDir("A/B");
    box.writeFile("A/B/eigen.txt", "eigen");
    ASSERT_EQ(symlink(outside.c_str(), (b + "/zur-datei").c_str()), 0);
    ASSERT_EQ(symlink((box.tmpDir() + "/draussen/ordner").c_str(), (b + "/zum-ordner").c_str()), 0);
    const std::string direct = box.tmpDir() + "/A/zum-ordner-direkt";
    ASSERT_EQ(symlink((box.tmpDir() + "/draussen/ordner").c_str(), direct.c_str()), 0);
    const std::string t = box.tmpDir() + "/T";
    ui_.target = q(t);
    ui_.yes = false;
    auto run = makeRun();
    run->Run({q(writeList("mov", {b, direct}))});

    EXPECT_EQ(vxtest::readFile(outside), "bleibt");
    EXPECT_EQ(vxtest::readFile(box.tmpDir() + "/draussen/ordner/auch.txt"), "bleibt auch");
    EXPECT_EQ(vxtest::readFile(t + "/B/eigen.txt"), "eigen");
    struct stat st {};
    ASSERT_EQ(lstat((t + "/B/zur-datei").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(exists(b + "/zur-datei"));
    EXPECT_FALSE(exists(b + "/eigen.txt"));
    // A selected link to a folder moves as the link.
    ASSERT_EQ(lstat((t + "/zum-ordner-direkt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(exists(direct));
    // A link to a folder inside a selected folder is not taken along: the folder stays with it,
    // and the run says so.
    EXPECT_TRUE(exists(b + "/zum-ordner"));
    EXPECT_EQ(run->FCopyErrorFiles, QStringList{q(b)});
}

TEST_F(ClickwardenTest, MoveNeverCreatesItsFoldersThroughALinkInTheTarget) {
    // A link standing in the target where the selection's folder is to be made leads elsewhere:
    // the move stops before copying, and nothing is wiped.
    const auto& box = Sandbox::current();
    const std::string source = box.writeFile("A/B/y.txt", "inhalt y");
    const std::string elsewhere = box.makeDir("woanders");
    const std::string t = box.makeDir("T");
    ASSERT_EQ(symlink(elsewhere.c_str(), (t + "/B").c_str()), 0);
    ui_.target = q(t);
    auto run = makeRun();
    run->Run({q(writeList("mov", {box.tmpDir() + "/A/B"}))});

    EXPECT_TRUE(QDir(q(elsewhere)).isEmpty());
    EXPECT_EQ(vxtest::readFile(source), "inhalt y");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(
        ui_.messages[0].startsWith(QStringLiteral("Vellumtrex Rirozere - Sicheres Verschieben|")));
}

TEST_F(ClickwardenTest, MoveIntoTheSelectionsOwnFolderChangesNothing) {
    const auto& box = Sandbox::current();
    const std::string a = box.makeDir("A");
    box.writeFile("A/x.txt", "x");
    box.writeFile("A/B/y.txt", "y");
    ui_.target = q(a);
    auto run = makeRun();
    run->Run({q(writeList("mov", {a + "/x.txt", a + "/B"}))});
    EXPECT_EQ(vxtest::readFile(a + "/x.txt"), "x");
    EXPECT_EQ(vxtest::readFile(a + "/B/y.txt"), "y");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].endsWith(QStringLiteral("Quelle ist gleich Ziel!")));
    EXPECT_EQ(run->FLastError, 100u);
}

// Every file content below folder, whatever its name.
QStringList contentsBelow(const std::string& folder) {
    QStringList out;
    int count = 0;
    vx::base::TStringList files;
    vx::base::CollectFiles(q(folder), count, files, true);
    for (int i = 0; i < files.Count(); ++i)
        out << QString::fromStdString(vxtest::readFile(files[i].toStdString()));
    out.sort();
    return out;
}

TEST_F(ClickwardenTest, MoveNeverCopiesOntoAnotherFileOfTheSelection) {
    // W/x.txt and the folder W/T (holding its own x.txt) moved into W/T: the copy of W/x.txt
    // would land on W/T/x.txt, a source still waiting for its own copy and its wipe. Even when
    // the user lets the copy replace what is at the target, no content may be lost.
    const auto& box = Sandbox::current();
    const std::string w = box.makeDir("W");
    box.writeFile("W/x.txt", "aussen");
    box.writeFile("W/T/x.txt", "innen");
    ui_.target = q(w + "/T");
    ui_.conflict = vx::base::ConflictChoice::Replace;
    auto run = makeRun();
    run->Run({q(writeList("mov", {w + "/x.txt", w + "/T"}))});

    EXPECT_EQ(contentsBelow(w), (QStringList{QStringLiteral("aussen"), QStringLiteral("innen")}));
    EXPECT_EQ(vxtest::readFile(w + "/x.txt"), "aussen");
    EXPECT_EQ(vxtest::readFile(w + "/T/x.txt"), "innen");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].endsWith(QStringLiteral("Quelle ist gleich Ziel!")));
    EXPECT_EQ(run->FLastError, 100u);
}

// A stand-in for the service's delete-at-restart queue in a system folder of the sandbox; it
// records what it was asked to delete and answers "scheduled". Stop() ends it before the checks.
class DelayedDeleteService {
public:
    explicit DelayedDeleteService(const std::string& runDir)
        : runDir_(prepare(runDir)), systemRun_("VELLUMTREX_SYSTEM_RUN_DIR", runDir_) {
        vx::platform::IpcQueueOptions options;
        options.scope = vx::platform::IpcScope::System;
        options.acceptAnyUser = true;
        options.requestSize = 520;
        serving_ = vx::platform::createIpcQueue("VXMoFiEx8", &onRequest, this, options);
    }
    ~DelayedDeleteService() { Stop(); }

    bool serving() const { return serving_; }
    void Stop() {
        if (serving_) vx::platform::destroyIpcQueue("VXMoFiEx8", vx::platform::IpcScope::System);
        serving_ = false;
    }
    std::vector<std::u16string> paths;

private:
    static std::string prepare(const std::string& dir) {
        chmod(dir.c_str(), 0755);
        return dir;
    }
    static void onRequest(const char*, const void* message, uint32_t length, void* answer,
                          uint32_t, const vx::platform::IpcPeer&, void* context) {
        const auto* units = static_cast<const char16_t*>(message);
        std::u16string path(units, units + length / 2);
        path.resize(path.find(u'\0'));
        static_cast<DelayedDeleteService*>(context)->paths.push_back(path);
        *static_cast<uint8_t*>(answer) = 1;
    }

    std::string runDir_;
    vxtest::ScopedEnv systemRun_;
    bool serving_ = false;
};

TEST_F(ClickwardenTest, MoveNeverWipesASourceThatChangedAfterItsCopy) {
    // What a program writes into a source while the move runs is in no copy: that source stays.
    const auto& box = Sandbox::current();
    const std::string a = box.makeDir("A");
    const std::string log = box.writeFile("A/B/protokoll.txt", "alt");
    const std::string other = box.writeFile("A/B/fest.txt", "fest");
    const std::string t = box.tmpDir() + "/T";
    ui_.target = q(t);
    ui_.yes = false;
    ui_.afterCopy = [&] {
        QFile file(q(log));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(" und neu");
    };
    auto run = makeRun();
    run->Run({q(writeList("mov", {a + "/B"}))});

    EXPECT_EQ(vxtest::readFile(log), "alt und neu");
    EXPECT_EQ(vxtest::readFile(t + "/B/protokoll.txt"), "alt");
    EXPECT_FALSE(exists(other));
    EXPECT_EQ(vxtest::readFile(t + "/B/fest.txt"), "fest");
    EXPECT_EQ(run->FCopyErrorFiles, QStringList{q(log)});
    EXPECT_EQ(ui_.shownLists.size(), 1);

    // As administrator such a source is not offered to the service for deletion at restart.
    DelayedDeleteService received(box.makeDir("run-changed"));
    ASSERT_TRUE(received.serving());
    ui_ = FakeUi{};
    ui_.target = q(box.tmpDir() + "/T2");
    ui_.afterCopy = [&] {
        QFile file(q(log));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("!");
    };
    auto admin = makeRun(true);
    admin->Run({q(writeList("mov", {log}))});
    received.Stop();
    EXPECT_EQ(vxtest::readFile(log), "alt und neu!");
    EXPECT_TRUE(received.paths.empty());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Fehler beim Vormerken|")));
}

TEST_F(ClickwardenTest, CancelEndsWith600AndRemovesNoFolder) {
    const auto& box = Sandbox::current();
    const std::string folder = box.makeDir("gross");
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        box.writeFile("gross/" + std::string(name), std::string(4 << 20, 'z'));
    auto run = makeRun();
    ClickwardenRun* r = run.get();
    ui_.onPump = [r] {
        if (!r->FbCancel) r->Cancel();
    };
    run->Run({q(writeList("del", {folder}))});

    EXPECT_TRUE(logHas(*run, QStringLiteral("Abbruch durch Benutzer")));
    EXPECT_TRUE(QFileInfo(q(folder)).isDir());
    EXPECT_GE(QDir(q(folder)).entryList(QDir::Files).size(), 2);  // the rest was not touched
    EXPECT_GE(ui_.closed, 1);
    EXPECT_EQ(ui_.questions, std::vector<QString>{QStringLiteral("confirm")});  // no reboot question
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(ui_.shownLists.isEmpty());
}

// A file another handle holds open is refused by the wiping library.
struct HeldOpen {
    explicit HeldOpen(const std::string& path) : file(q(path)) {
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    }
    QFile file;
};

TEST_F(ClickwardenTest, AFileThatCannotBeWipedStaysAndIsListed) {
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "admin" : "user");
        ui_ = FakeUi{};
        const auto& box = Sandbox::current();
        const std::string folder = box.makeDir(admin ? "sel-admin" : "sel-user");
        const std::string ok = box.writeFile(folder + "/ok.txt", "weg");
        const std::string stuck = box.writeFile(folder + "/offen.txt", "bleibt");
        HeldOpen held(stuck);
        auto run = makeRun(admin);
        run->Run({q(writeList("del", {folder}))});

        EXPECT_FALSE(exists(ok));
        EXPECT_EQ(vxtest::readFile(stuck), "bleibt");
        EXPECT_TRUE(exists(folder));  // still holds a file
        EXPECT_EQ(run->FCopyErrorFiles, QStringList{q(stuck)});
        ASSERT_EQ(ui_.shownLists.size(), 1);
        QFile list(ui_.shownLists[0]);
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(list.readAll()),
                  QStringLiteral("Beim Löschen sind folgende Fehler aufgetreten:\r\n") +
                      QString(60, QLatin1Char('=')) + QStringLiteral("\r\n") + q(stuck) +
                      QStringLiteral("\r\n"));
        EXPECT_TRUE(ui_.shownLists[0].endsWith(QStringLiteral(".txt")));
        ASSERT_EQ(ui_.messages.size(), 1u);
        if (admin) {
            // Marking was accepted, but there is no service to take it yet.
            EXPECT_EQ(ui_.questions.back(), QStringLiteral("Fehler beim Löschen"));
            EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Fehler beim Vormerken|")));
            EXPECT_TRUE(ui_.messages[0].contains(QStringLiteral("nicht verfügbar")));
        } else {
            EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Fehler beim Löschen|")));
            EXPECT_TRUE(ui_.messages[0].contains(QStringLiteral("(Admin)")));
        }
    }
}

TEST_F(ClickwardenTest, AFolderThatStaysIsReportedLikeAFileThatStays) {
    // A selected folder that also holds what no wipe can take (here a pipe) is not gone: the run
    // must say so, not close as if all had been done.
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "admin" : "user");
        ui_ = FakeUi{};
        const auto& box = Sandbox::current();
        const std::string folder = box.makeDir(admin ? "rohr-admin" : "rohr-user");
        const std::string file = box.writeFile(folder + "/a.txt", "weg");
        ASSERT_EQ(mkfifo((folder + "/rohr").c_str(), 0600), 0);
        auto run = makeRun(admin);
        run->Run({q(writeList("del", {folder}))});

        EXPECT_FALSE(exists(file));
        EXPECT_TRUE(exists(folder + "/rohr"));
        EXPECT_EQ(run->FCopyErrorFiles, QStringList{q(folder)});
        EXPECT_EQ(ui_.shownLists.size(), 1);
        ASSERT_EQ(ui_.messages.size(), 1u);
        // A folder cannot be marked for deletion at restart; no box may claim it was.
        EXPECT_TRUE(ui_.messages[0].startsWith(admin ? QStringLiteral("Fehler beim Vormerken|")
                                                     : QStringLiteral("Fehler beim Löschen|")));
    }
}

TEST_F(ClickwardenTest, OnlyFullPathsOfTheSelectionAreFollowed) {
    const auto& box = Sandbox::current();
    // A relative line would name a file wherever the helper happens to run.
    const std::string here = box.makeDir("arbeitsordner");
    const std::string relative = box.writeFile("arbeitsordner/rel.txt", "bleibt");
    // A trailing slash makes a link to a folder count as that folder.
    const std::string elsewhere = box.writeFile("anderswo/wert.txt", "bleibt");
    const std::string link = box.tmpDir() + "/verweis";
    ASSERT_EQ(symlink((box.tmpDir() + "/anderswo").c_str(), link.c_str()), 0);

    const QString before = QDir::currentPath();
    QDir::setCurrent(q(here));
    auto run = makeRun();
    run->Run({q(writeList("del", {"rel.txt", link + "/"}))});
    QDir::setCurrent(before);

    EXPECT_EQ(vxtest::readFile(relative), "bleibt");
    EXPECT_EQ(vxtest::readFile(elsewhere), "bleibt");
    EXPECT_FALSE(exists(link));  // the link itself was selected and goes
}

// Elevated, the helper deletes what another user selected in a folder that user owns and swaps
// for a link to root's folder: a link on the way, there from the start or swapped in after the
// list was made, is refused and reported, never followed.
TEST_F(ClickwardenTest, ALinkOnTheWayIsRefusedAndReported) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::LinkSwapRace race("race");
    ASSERT_TRUE(race.ok());
    const std::vector<std::string> files = {"f.bin", "tree/a.bin", "tree/deep/b.bin"};
    for (const std::string& file : files) {
        race.putOutside(file);
        ASSERT_TRUE(race.putInside(file));
    }
    auto deleteBelow = [&](const std::string& base) {
        ui_ = FakeUi{};
        auto run = makeRun(false);
        run->Run({q(writeList("del", {base + "/f.bin", base + "/tree"}))});
        return run->FCopyErrorFiles;
    };

    race.remember();
    EXPECT_FALSE(deleteBelow(race.link()).isEmpty());
    EXPECT_EQ(race.outsideChanges(), "");
    for (const std::string& file : files) EXPECT_TRUE(exists(race.sub() + "/" + file));

    race.start();
    int wiped = 0;
    for (int round = 0; round < 30; ++round) {
        for (const std::string& file : files) ASSERT_TRUE(race.putInside(file));
        const QStringList failed = deleteBelow(race.sub());
        wiped += static_cast<int>(files.size()) - failed.size();
        // What stayed is what the failure list names.
        for (const QString& path : failed) EXPECT_TRUE(path.startsWith(q(race.sub())));
    }
    EXPECT_GT(race.stop(), 0) << "the other user never swapped";
    EXPECT_EQ(race.outsideChanges(), "");
    // Whenever the walk met the folder in place, the files went.
    EXPECT_GT(wiped, 0);
}

TEST_F(ClickwardenTest, MoveKeepsASourceFolderThatStillHoldsAFileItCouldNotWipe) {
    const auto& box = Sandbox::current();
    const std::string a = box.makeDir("A");
    const std::string wiped = box.writeFile("A/B/z.txt", "z");
    const std::string stuck = box.writeFile("A/B/y.txt", "y");
    const std::string t = box.tmpDir() + "/T";
    ui_.target = q(t);
    ui_.yes = false;  // no marking for restart
    HeldOpen held(stuck);
    auto run = makeRun();
    run->Run({q(writeList("mov", {a + "/B"}))});

    EXPECT_EQ(vxtest::readFile(t + "/B/y.txt"), "y");
    EXPECT_EQ(vxtest::readFile(t + "/B/z.txt"), "z");
    EXPECT_FALSE(exists(wiped));
    EXPECT_EQ(vxtest::readFile(stuck), "y");
    EXPECT_TRUE(logHas(*run, QStringLiteral("Ordner nicht entfernt")));
}

TEST_F(ClickwardenTest, DeleteAtRestartGoesToTheServiceQueueWhenItIsThere) {
    const auto& box = Sandbox::current();
    DelayedDeleteService received(box.makeDir("run-system"));
    ASSERT_TRUE(received.serving());

    const std::string stuck = box.writeFile("sel/offen.txt", "bleibt");
    HeldOpen held(stuck);
    auto run = makeRun(true);
    run->Run({q(writeList("del", {stuck}))});
    received.Stop();

    ASSERT_EQ(received.paths.size(), 1u);
    EXPECT_EQ(received.paths[0], q(stuck).toStdU16String());
    EXPECT_EQ(ui_.questions.back(), QStringLiteral("Vormerken"));
    EXPECT_TRUE(ui_.messages.empty());
    ASSERT_EQ(ui_.shownLists.size(), 1);
    QFile list(ui_.shownLists[0]);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().startsWith(
        "Folgende Dateien wurden für das Löschen beim nächsten Booten vorgemerkt:\r\n"));

    // A path the request cannot carry whole is never sent cut.
    QString why;
    EXPECT_FALSE(run->DeleteAtReboot(QStringLiteral("/") + QString(300, QLatin1Char('a')), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("zu lang")));
    run->FbAdmin = false;
    EXPECT_FALSE(run->DeleteAtReboot(q(stuck), &why));
}

TEST_F(ClickwardenTest, FilesOfSizeZeroLeaveTheBarsAlone) {
    const auto& box = Sandbox::current();
    const std::string folder = box.makeDir("leer");
    box.writeFile("leer/a", "");
    box.writeFile("leer/b", "");
    auto run = makeRun();
    run->Run({q(writeList("del", {folder}))});
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(run->GrandTotal(), 0);
    EXPECT_EQ(ui_.progressReports, 0);
}

TEST_F(ClickwardenTest, ErrorsOfTheListFileAreShown) {
    auto run = makeRun();
    run->Run({});
    run->Run({q(Sandbox::current().tmpDir() + "/fehlt.tmp")});
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_TRUE(ui_.messages[1].contains(QStringLiteral("kann nicht gelesen werden")));
}

TEST(ClickwardenSettings, MethodAndRoundsFollowTheLastTrueKey) {
    struct Case {
        const char* ini;
        int method;
        int rounds;
    } cases[] = {
        {"", 0, 1},
        {"[General]\r\nRoundsFile=3\r\n", 0, 3},
        {"[General]\r\nGutman=1\r\nRoundsFile=5\r\n", 2, 1},
        {"[General]\r\nBSI2011VS=1\r\nBSI2011VSVerify=1\r\n", 104, 1},
        {"[General]\r\nCryptoRandomMode=1\r\nDOD (ECE)=1\r\nRoundsFile=2\r\n", 100, 2},
        {"[General]\r\nVSITR=0\r\nCryptoRandomPlusMode=1\r\n", 206, 1},
        {"[General]\r\nRoundsFile=0\r\n", 0, 1},  // never zero passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const std::string file = Sandbox::current().writeFile("Rirozere.ini", c.ini);
        const ShredderSettings s = ReadShredderSettings(q(file));
        EXPECT_EQ(s.EraseMethod, c.method);
        EXPECT_EQ(s.RoundsFiles, c.rounds);
    }
    const std::string off =
        Sandbox::current().writeFile("aus.ini", "[General]\r\nPlaySound=0\r\nShowListWithCopyErrorFiles=0\r\n");
    const ShredderSettings s = ReadShredderSettings(q(off));
    EXPECT_FALSE(s.Signal);
    EXPECT_FALSE(s.ShowListWithCopyErrorFiles);
    const ShredderSettings missing = ReadShredderSettings(QStringLiteral("/nirgends/Rirozere.ini"));
    EXPECT_TRUE(missing.Signal);
    EXPECT_TRUE(missing.ShowListWithCopyErrorFiles);
}

TEST(ClickwardenListFile, FirstLineChoosesTheModeAndOurListGoesAfterReading) {
    const auto& box = Sandbox::current();
    struct Case {
        std::string bytes;
        TShredderMode mode;
        QStringList paths;
    } cases[] = {
        {"\xEF\xBB\xBFMOV\r\n/a b/ä\r\n", TShredderMode::smMove, {QStringLiteral("/a b/ä")}},
        {"del\n/x\r/y\r\n", TShredderMode::smDelete, {QStringLiteral("/x"), QStringLiteral("/y")}},
        {"irgendwas\r\n/x\r\n", TShredderMode::smDelete, {QStringLiteral("/x")}},
        {"\r\n/x\r\n", TShredderMode::smDelete, {QStringLiteral("/x")}},
        {"mov\r\n\xE4.txt\r\n", TShredderMode::smMove, {QStringLiteral("ä.txt")}},  // ANSI
    };
    for (const Case& c : cases) {
        const std::string path = box.writeFile("VXS3C.tmp", c.bytes);
        TShredderMode mode;
        QStringList paths;
        QString error;
        ASSERT_TRUE(ReadContextListFile(q(path), mode, paths, error)) << error.toStdString();
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(paths, c.paths);
        EXPECT_FALSE(exists(path));
    }
    // Any other file is read and left alone.
    const std::string other = box.writeFile("liste.txt", "del\r\n/x\r\n");
    TShredderMode mode;
    QStringList paths;
    QString error;
    ASSERT_TRUE(ReadContextListFile(q(other), mode, paths, error));
    EXPECT_TRUE(exists(other));

    // Elevated, a list another user could have written is not carried out.
    VX_SKIP_UNLESS_ROOT();
    const std::string foreign = box.writeFile("VXS4D.tmp", "del\r\n/etc/passwd\r\n");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ReadContextListFile(q(foreign), mode, paths, error));
    EXPECT_TRUE(error.contains(QStringLiteral("anderen Benutzer")));
    EXPECT_TRUE(exists(foreign));
}

TEST(ClickwardenPaths, ParentAndCommonRootFolders) {
    EXPECT_EQ(GetParentFolder(QStringLiteral("/a/b/")), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentFolder(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_EQ(GetParentFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(GetParentFolder(QString()), QString());

    const auto& box = Sandbox::current();
    const std::string base = box.makeDir("wurzel");
    box.writeFile("wurzel/eins/a.txt", "a");
    box.writeFile("wurzel/zwei/drei/b.txt", "b");
    QStringList list{q(base + "/eins/a.txt"), q(base + "/zwei/drei/b.txt")};
    QString root;
    ASSERT_TRUE(GetCommonRootFolder(list, root, true, true, false));
    EXPECT_EQ(root, q(base + "/"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("eins/a.txt"), QStringLiteral("zwei/drei/b.txt")}));

    QStringList one{q(base + "/eins/a.txt")};
    ASSERT_TRUE(GetCommonRootFolder(one, root, true, true, false));
    EXPECT_EQ(one, QStringList{QStringLiteral("a.txt")});
    QStringList none;
    EXPECT_FALSE(GetCommonRootFolder(none, root, true, true, true));
}

TEST(ClickwardenTexts, ResultTextsAndLogColours) {
    EXPECT_EQ(ResultText(0), QStringLiteral("Dateilöschung erfolgreich"));
    EXPECT_EQ(ResultText(600), QStringLiteral("Abbruch durch Benutzer"));
    EXPECT_EQ(ResultText(-1), QStringLiteral("Allgemeiner Fehler beim Löschen"));
    EXPECT_EQ(ResultText(700), QStringLiteral("Unbekannter Fehlercode"));
    EXPECT_EQ(ResultText(12345), QStringLiteral("Unbekannter Fehlercode"));
    EXPECT_EQ(ColorToHtml(QColor(0xfc, 0x67, 0x67)), QStringLiteral("color=\"#fc6767\""));
}

}  // namespace

namespace {

TEST(ClickwardenProgram, ReadsAndDeletesItsListAndEndsWhenNothingIsSelected) {
    const auto& box = Sandbox::current();
    const std::string list = box.writeFile("VXS9.tmp", "\xEF\xBB\xBF" "del\r\n");
    chmod(list.c_str(), 0600);
    const auto result = vxtest::runCommand({VX_CLICKWARDEN, list});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(exists(list));
    EXPECT_TRUE(QFileInfo(q(box.dataHome() + "/VXQuillmark")).isDir());
}

}  // namespace
