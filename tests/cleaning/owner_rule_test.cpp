// File and path lines where other users share a folder, and files with further names: only the
// user's own single-name files go, whatever stays has a row that says why, "Lösche" names only
// what went, and the tally counts removed, left and failed. Run as root working for a user, as
// root alone and as the user.
#include "tests/cleaning/cleaning_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "cleaning/file_actions.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 4242;

std::string put(const std::string& path, const std::string& text, uid_t owner) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    return path;
}

bool there(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// A sticky folder as /tmp is, with the user's, a bystander's and root's files, a link, a second
// name of the user's document and a private folder of the user's; and a private temporary folder
// of the user's with a plain file and another second name.
struct SharedTemp {
    std::string shared, priv, document, otherDocument;
    std::map<std::string, std::string> keptBytes;  // what must stay, with its bytes

    SharedTemp() {
        const auto& box = Sandbox::current();
        shared = box.makeDir("tmp");
        EXPECT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string docs = box.makeDir("home/Dokumente");
        EXPECT_EQ(::lchown(docs.c_str(), kUser, kUser), 0);
        document = put(docs + "/wichtig.txt", "das wichtige Dokument", kUser);
        otherDocument = put(docs + "/vertrag.txt", "der Vertrag", kUser);
        put(shared + "/a.tmp", "des Benutzers", kUser);
        keptBytes[put(shared + "/c.tmp", "eines anderen", kNobody)] = "eines anderen";
        keptBytes[put(shared + "/r.tmp", "von root", 0)] = "von root";
        EXPECT_EQ(::symlink(document.c_str(), (shared + "/l.tmp").c_str()), 0);
        EXPECT_EQ(::lchown((shared + "/l.tmp").c_str(), kUser, kUser), 0);
        EXPECT_EQ(::link(document.c_str(), (shared + "/h.tmp").c_str()), 0);
        const std::string mine = shared + "/mine";
        EXPECT_EQ(::mkdir(mine.c_str(), 0700), 0);
        EXPECT_EQ(::lchown(mine.c_str(), kUser, kUser), 0);
        put(mine + "/d.tmp", "im eigenen Ordner", kUser);
        priv = box.makeDir("home/tmp");
        EXPECT_EQ(::lchown(priv.c_str(), kUser, kUser), 0);
        put(priv + "/y.tmp", "eigene Temp-Datei", kUser);
        EXPECT_EQ(::link(otherDocument.c_str(), (priv + "/x.tmp").c_str()), 0);
        keptBytes[document] = "das wichtige Dokument";
        keptBytes[otherDocument] = "der Vertrag";
        EXPECT_TRUE(letOthersReach(shared + "/mine"));
        EXPECT_TRUE(letOthersReach(priv));
        EXPECT_TRUE(letOthersReach(docs));
    }

    QStringList lines() const {
        return {"file|delete|" + q(shared) + "\\*.tmp|++", "file|delete|" + q(priv) + "\\*.tmp|++"};
    }
};

// The rows of a run of the lines and its tally as one text, one row a line, the tally last.
std::string runLines(const QStringList& Lines, bool Simulate) {
    RecordedEngine e;
    e->SetReport(Simulate);
    for (const QString& line : Lines) e->ExecuteActionLine(line, nullptr);
    std::string out;
    for (const QString& row : e.logs) out += row.toStdString() + "\n";
    for (const QString& row : e.errors) out += "Fehler " + row.toStdString() + "\n";
    const auto& t = e->FileTally();
    return out + std::to_string(t.Removed) + " " + std::to_string(t.Left) + " " + std::to_string(t.Failed);
}

std::set<std::string> rowsStarting(const std::string& Text, const std::string& Prefix) {
    std::set<std::string> rows;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(Prefix, 0) == 0) rows.insert(line.substr(Prefix.size()));
    return rows;
}

std::string tallyOf(const std::string& Text) { return Text.substr(Text.rfind('\n') + 1); }

}  // namespace

TEST(OwnerRule, FileLinesTakeOnlyTheUsersOwnSingleNameFiles) {
    VX_SKIP_UNLESS_ROOT();
    enum class Who { RootForUser, RootAlone, User };
    struct Case {
        const char* name;
        Who who;
        std::set<std::string> gone;  // below the sandbox's tmp folder and home/tmp
    } cases[] = {
        {"root working for the user", Who::RootForUser, {"tmp/a.tmp", "tmp/mine/d.tmp", "home/tmp/y.tmp"}},
        {"the user", Who::User, {"tmp/a.tmp", "tmp/mine/d.tmp", "home/tmp/y.tmp"}},
        // Root's own run: the user's folders are somebody else's.
        {"root alone", Who::RootAlone, {"tmp/r.tmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = Sandbox::current().tmpDir() + "/";
        fs::remove_all(root + "tmp");
        fs::remove_all(root + "home");
        SharedTemp temp;
        const auto run = [&](bool simulate) {
            if (c.who == Who::User) {
                const OtherUserRun result = runAsUser(kUser, [&] { return runLines(temp.lines(), simulate); });
                EXPECT_TRUE(result.ran);
                return result.output;
            }
            ScopedEnv invoker("PKEXEC_UID", c.who == Who::RootForUser ? std::to_string(kUser).c_str() : nullptr);
            return runLines(temp.lines(), simulate);
        };
        std::set<std::string> expectedGone;
        for (const std::string& g : c.gone) expectedGone.insert(root + g);
        const size_t candidates = 8;  // a c r l h d in the shared folder, y x in the private one

        // The simulation announces exactly what the run then removes, and the rest with a reason.
        const std::string simulated = run(true);
        EXPECT_EQ(rowsStarting(simulated, "Lösche "), expectedGone) << simulated;
        EXPECT_EQ(rowsStarting(simulated, "Belasse ").size(), candidates - expectedGone.size()) << simulated;
        EXPECT_EQ(tallyOf(simulated), std::to_string(expectedGone.size()) + " " +
                                          std::to_string(candidates - expectedGone.size()) + " 0");
        const std::string ran = run(false);
        EXPECT_EQ(rowsStarting(ran, "Lösche "), expectedGone) << ran;
        EXPECT_EQ(rowsStarting(ran, "Belasse "), rowsStarting(simulated, "Belasse "));
        EXPECT_EQ(tallyOf(ran), tallyOf(simulated));
        for (const std::string& g : expectedGone) EXPECT_FALSE(there(g)) << g;
        for (const auto& [path, bytes] : temp.keptBytes) {
            if (expectedGone.count(path)) continue;
            EXPECT_EQ(readFile(path), bytes) << path;
        }
        EXPECT_TRUE(there(temp.shared + "/l.tmp"));
    }
}

TEST(OwnerRule, TheRowOfWhatStaysSaysWhy) {
    VX_SKIP_UNLESS_ROOT();
    SharedTemp temp;
    ScopedEnv invoker("PKEXEC_UID", std::to_string(kUser));
    const std::set<std::string> kept = rowsStarting(runLines(temp.lines(), true), "Belasse ");
    for (const std::string& row : {temp.shared + "/c.tmp: gehört einem anderen Benutzer",
                                   temp.shared + "/r.tmp: gehört einem anderen Benutzer",
                                   temp.shared + "/l.tmp: keine eigene Datei in einem gemeinsam genutzten Ordner",
                                   temp.shared + "/h.tmp: weitere Namen verweisen auf denselben Inhalt",
                                   temp.priv + "/x.tmp: weitere Namen verweisen auf denselben Inhalt"})
        EXPECT_EQ(kept.count(row), 1u) << row;
}

// A path line over a shared folder: the user's file goes, the others' and a second name stay,
// the folder stays, and the path's row says how many entries were left.
TEST(OwnerRule, PathLinesKeepWhatIsNotTheUsersAndSayHowMuch) {
    VX_SKIP_UNLESS_ROOT();
    SharedTemp temp;
    ScopedEnv invoker("PKEXEC_UID", std::to_string(kUser));
    const QString line = "path|deletepath|" + q(temp.shared) + "|INCLUDEPATH";
    const std::string simulated = runLines({line}, true);
    EXPECT_EQ(rowsStarting(simulated, "Bereinige Pfad ").count(temp.shared + ", 4 Einträge bleiben"), 1u)
        << simulated;
    const std::string ran = runLines({line}, false);
    EXPECT_EQ(rowsStarting(ran, "Pfad ").count(temp.shared + " bereinigt, 4 Einträge belassen"), 1u) << ran;
    EXPECT_TRUE(rowsStarting(ran, "Lösche").empty()) << ran;
    EXPECT_EQ(tallyOf(ran), "2 4 0");
    EXPECT_FALSE(there(temp.shared + "/a.tmp"));
    EXPECT_FALSE(there(temp.shared + "/mine/d.tmp"));
    for (const auto& [path, bytes] : temp.keptBytes) EXPECT_EQ(readFile(path), bytes) << path;
    EXPECT_TRUE(there(temp.shared + "/l.tmp"));
    EXPECT_TRUE(there(temp.shared));
}

// A document with a second name in the user's own temporary folder keeps its bytes whoever runs
// the line: overwriting the one name would empty the other.
TEST(OwnerRule, AHardLinkedDocumentKeepsItsBytes) {
    const auto& box = Sandbox::current();
    const std::string document = box.writeFile("Dokumente/wichtig.txt", "unersetzlich");
    const std::string temp = box.makeDir("eigenes-tmp");
    ASSERT_EQ(::link(document.c_str(), (temp + "/x.tmp").c_str()), 0);
    const std::string ran = runLines({"file|delete|" + q(temp) + "\\*.tmp|++",
                                      "path|deletepath|" + q(temp)},
                                     false);
    EXPECT_EQ(readFile(document), "unersetzlich");
    EXPECT_TRUE(there(temp + "/x.tmp"));
    EXPECT_EQ(rowsStarting(ran, "Belasse ").count(temp + "/x.tmp: weitere Namen verweisen auf denselben Inhalt"), 1u)
        << ran;
    EXPECT_EQ(tallyOf(ran), "0 2 0");
}

}  // namespace vxtest
