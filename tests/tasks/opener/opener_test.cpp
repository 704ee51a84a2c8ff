// Jobopener8: its switches, the association written to and taken from the sandbox's registry and
// XDG folders, and a task file's way to a stand-in main program (read errors, the first 6264
// bytes, the question before a task that deletes the user's files).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QFile>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/registry.h"
#include "base/task_types.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tasks/hand_over.h"
#include "tasks/opener/file_association.h"
#include "tasks/opener/fm_task_file_handler.h"
#include "tasks/opener/task_review.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::base;
using namespace vx::tasks;
namespace reg = vx::platform::registry;

TEST(Jobopener, SwitchTable) {
    struct Case {
        QStringList args;
        TOpenerAction action;
        QString path;
    };
    const Case cases[] = {
        {{"-r"}, TOpenerAction::Register, {}},
        {{"/R"}, TOpenerAction::Register, {}},
        {{"-U"}, TOpenerAction::Unregister, {}},
        {{"/u", "-r"}, TOpenerAction::Register, {}},  // "r" is tested first
        {{"/home/anna/a.qmt"}, TOpenerAction::OpenFile, "/home/anna/a.qmt"},
        {{"-x"}, TOpenerAction::OpenFile, "-x"},
        {{"-reg"}, TOpenerAction::OpenFile, "-reg"},
        {{}, TOpenerAction::Nothing, {}},
    };
    for (const Case& c : cases) {
        const TOpenerCommand command = ParseOpenerCommandLine(c.args);
        EXPECT_EQ(command.Action, c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(command.Path, c.path);
    }
}

namespace {

bool classKeyExists(const char* key) {
    return reg::keyExists(reg::Key::root(reg::HKEY_CLASSES_ROOT), key);
}

std::string classDefault(const char* key) {
    reg::Key k;
    std::string value;
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, key, reg::KEY_READ, k) != 0) return "<none>";
    if (reg::getString(k, "", value) != 0) return "<none>";
    return value;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(FileAssociation, RegisterThenUnregisterLeavesOnlyWhatOthersWrote) {
    if (!vxtest::haveProgram("update-mime-database") ||
        !vxtest::haveProgram("update-desktop-database"))
        GTEST_SKIP() << "shared-mime-info or desktop-file-utils is missing (./setup)";
    const TAssociationFiles files = AssociationFiles();
    const auto& box = vxtest::Sandbox::current();
    ASSERT_EQ(files.MimeAppsList.rfind(box.root(), 0), 0u) << "outside the sandbox";
    // Another program's default stays.
    std::filesystem::create_directories(std::filesystem::path(files.MimeAppsList).parent_path());
    std::ofstream(files.MimeAppsList) << "[Default Applications]\ntext/plain=editor.desktop;\n";

    const QString program = QString::fromStdString(box.makeDir("bin") + "/Jobopener8");
    TFileAssociation association(program);
    association.RegisterFileAssociation();
    EXPECT_EQ(classDefault(".qmt"), "ShredderTask");
    EXPECT_EQ(classDefault("ShredderTask"), "Vellumtrex 1-Klick Aufgabe");
    EXPECT_EQ(classDefault("ShredderTask\\DefaultIcon"), program.toStdString() + ",0");
    const std::string command = "\"" + program.toStdString() + "\" \"%1\"";
    EXPECT_EQ(classDefault("ShredderTask\\shell\\open\\command"), command);
    EXPECT_EQ(classDefault("ShredderTask\\shell\\OpenWithJobopener"),
              "Öffne mit &Vellumtrex Jobopener");
    EXPECT_EQ(classDefault("ShredderTask\\shell\\OpenWithJobopener\\command"), command);
    EXPECT_NE(vxtest::readFile(files.MimeFolder + "/globs2").find(
                  "application/x-vellumtrex-shreddertask:*.qmt"),
              std::string::npos);
    EXPECT_NE(vxtest::readFile(files.DesktopEntry).find("Name=Vellumtrex Jobopener"),
              std::string::npos);
    EXPECT_EQ(vxtest::readFile(files.MimeAppsList),
              "[Default Applications]\ntext/plain=editor.desktop;\n"
              "application/x-vellumtrex-shreddertask=vellumtrex-jobopener.desktop;\n");

    QStringList problems;
    EXPECT_TRUE(association.UnregisterFileAssociation(&problems)) << problems.join('\n').toStdString();
    for (const char* key : {".qmt", "ShredderTask"}) EXPECT_FALSE(classKeyExists(key)) << key;
    EXPECT_FALSE(exists(files.DesktopEntry));
    EXPECT_FALSE(exists(files.MimePackage));
    EXPECT_EQ(vxtest::readFile(files.MimeAppsList),
              "[Default Applications]\ntext/plain=editor.desktop;\n");
    EXPECT_EQ(vxtest::readFile(files.MimeFolder + "/globs2").find("*.qmt"), std::string::npos);
}

TEST(FileAssociation, AMovedProgramLeavesTheAssociationOfTheOldPlace) {
    if (!vxtest::haveProgram("update-mime-database") ||
        !vxtest::haveProgram("update-desktop-database"))
        GTEST_SKIP() << "shared-mime-info or desktop-file-utils is missing (./setup)";
    const TAssociationFiles files = AssociationFiles();
    TFileAssociation("/opt/alt/Jobopener8").RegisterFileAssociation();
    const std::string list = vxtest::readFile(files.MimeAppsList);
    EXPECT_TRUE(TFileAssociation("/opt/neu/Jobopener8").UnregisterFileAssociation());
    EXPECT_EQ(classDefault(".qmt"), "ShredderTask");
    EXPECT_EQ(classDefault("ShredderTask\\DefaultIcon"), "/opt/alt/Jobopener8,0");
    EXPECT_TRUE(classKeyExists("ShredderTask\\shell\\open\\command"));
    EXPECT_TRUE(exists(files.DesktopEntry));
    EXPECT_TRUE(exists(files.MimePackage));
    EXPECT_EQ(vxtest::readFile(files.MimeAppsList), list);
}

TEST(FileAssociation, TheProgramRegistersAndUnregistersWithoutADisplay) {
    if (!vxtest::haveProgram("update-mime-database") ||
        !vxtest::haveProgram("update-desktop-database"))
        GTEST_SKIP() << "shared-mime-info or desktop-file-utils is missing (./setup)";
    vxtest::ScopedEnv noDisplay("DISPLAY", nullptr);
    EXPECT_EQ(vxtest::runCommand({VX_JOBOPENER, "-r"}).exitCode, 0);
    EXPECT_EQ(classDefault(".qmt"), "ShredderTask");
    EXPECT_TRUE(exists(AssociationFiles().DesktopEntry));
    EXPECT_EQ(vxtest::runCommand({VX_JOBOPENER, "/U"}).exitCode, 0);
    EXPECT_FALSE(classKeyExists("ShredderTask"));
    EXPECT_FALSE(exists(AssociationFiles().DesktopEntry));
}

namespace {

// A stand-in main program where RootDir says, serving the task queue into a file.
class TaskFileOpening : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        const std::string folder = box.makeDir("install");
        received = box.tmpDir() + "/received";
        std::filesystem::copy_file(VX_MAIN_STANDIN, folder + "/Quillmark");
        ::chmod((folder + "/Quillmark").c_str(), 0755);
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(RootDirKeyOf(taShredder), true));
        reg.WriteString("RootDir", QString::fromStdString(folder + "/"));
        vxtest::ScopedEnv out("VX_STANDIN_OUT", received);
        mainProgram = vx::platform::startProgram(folder + "/Quillmark", {});
        ASSERT_TRUE(mainProgram.WaitForInputIdle(10000));
    }
    void TearDown() override {
        if (mainProgram.isValid()) {
            ::kill(mainProgram.pid(), SIGKILL);
            mainProgram.WaitFor(5000);
        }
    }
    TOpenerSeams seams() {
        TOpenerSeams s;
        s.Confirm = [this](const QString& text) {
            asked << text;
            return answer;
        };
        s.ShowError = [this](const QString& text) { errors << text; };
        s.HandOver = [](const TShredderTask& task, QString* reason) {
            THandOverOptions options;
            options.Pause = [](uint32_t) {};
            return SendTaskToMainProgram(task, options, reason);
        };
        return s;
    }
    std::string file(const std::string& name, const TShredderTask& task, size_t size) {
        std::string bytes(size, '\x5a');
        std::memcpy(bytes.data(), &task, std::min(size, sizeof task));
        return vxtest::Sandbox::current().writeFile(name, bytes);
    }

    vx::platform::ProcessObject mainProgram;
    std::string received;
    QStringList asked, errors;
    bool answer = false;
};

TShredderTask command(const QString& kommando) {
    TShredderTask t{};
    t.Aktiv = 1;
    t.SetBeschreibung("Aufgabe vom Netz");
    t.SetUID("{0D0D0D0D-0000-0000-0000-000000000000}");
    t.SetKommando(kommando);
    return t;
}

}  // namespace

TEST_F(TaskFileOpening, AShortFileIsAnErrorAndNothingIsSent) {
    const std::string path = file("short.qmt", command("\"Freispeicher | /\""), 100);
    EXPECT_EQ(OpenTaskFile(QString::fromStdString(path), seams()), TOpenResult::Failed);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(vxtest::readFile(received), "");
}

TEST_F(TaskFileOpening, AFreeSpaceTaskRunsUnaskedAsItsFirstRecord) {
    const TShredderTask task = command("\"Freispeicher | /\",\"Clustertips | /\"");
    const std::string path = file("big.qmt", task, 7000);
    EXPECT_EQ(OpenTaskFile(QString::fromStdString(path), seams()), TOpenResult::Sent);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(vxtest::readFile(received), vxtest::readFile(path).substr(0, 6264));
}

TEST_F(TaskFileOpening, AFolderTaskIsSentOnlyAfterYes) {
    const std::string path = file("folder.qmt", command("\"Verzeichnis | /home/anna|*.*|REC\""), 6264);
    EXPECT_EQ(OpenTaskFile(QString::fromStdString(path), seams()), TOpenResult::Declined);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("/home/anna")) << asked[0].toStdString();
    EXPECT_EQ(vxtest::readFile(received), "");
    answer = true;
    EXPECT_EQ(OpenTaskFile(QString::fromStdString(path), seams()), TOpenResult::Sent);
    EXPECT_EQ(vxtest::readFile(received).size(), 6264u);
}

TEST(TaskReview, WhatIsAskedAndWhatRunsUnasked) {
    struct Case {
        QString kommando;
        bool shutDown;
        const char* uid;
        bool asked;
    };
    const Case cases[] = {
        {"\"Freispeicher | /\",\"Clustertips | /media/stick/\",\"Dateinamen | /\"", false, "{X}",
         false},
        {"", false, "{X}", false},
        {"\"Freispeicher | /\"", true, "{X}", true},
        {"\"Freispeicher | /\"", false, "SHUTDOWN", true},
        {"Online", false, "{X}", true},
        {"\"Plugins | /p.ppr\"", false, "{X}", true},
        {"Systemfehler", false, "{X}", true},
        {"\"Verzeichnis | /tmp|*.*\"", false, "{X}", true},
        {"Formatieren", false, "{X}", true},
    };
    for (const Case& c : cases) {
        TShredderTask t = command(c.kommando);
        t.ShutDown = c.shutDown;
        t.SetUID(c.uid);
        EXPECT_EQ(ReviewTask(t).NeedsConfirmation, c.asked) << c.kommando.toStdString();
    }
}

TEST(Jobopener, WithoutADisplayATaskFileIsRefused) {
    vxtest::ScopedEnv noDisplay("DISPLAY", nullptr);
    vxtest::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    vxtest::ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
    TShredderTask t = command("\"Freispeicher | /\"");
    std::string bytes(reinterpret_cast<const char*>(&t), sizeof t);
    const std::string path = vxtest::Sandbox::current().writeFile("a.qmt", bytes);
    const vxtest::CommandResult r = vxtest::runCommand({VX_JOBOPENER, path});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("Ohne Anzeige"), std::string::npos) << r.output;
}
