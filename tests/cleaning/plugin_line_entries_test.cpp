// "ini|dellines": single lines out of a program's own file, every other byte as it was, the old
// text gone from the medium, and nothing done to a file that is not plainly the user's one file.
#include "tests/cleaning/cleaning_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

std::string write(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

bool run(RecordedEngine& e, const std::string& line) {
    return e->ExecuteActionLine(q(line), nullptr);
}

TEST(DelLines, TakesTheMatchingLinesAndKeepsEveryOtherByte) {
    const std::string dir = Sandbox::current().home();
    struct Case {
        const char* name;
        std::string before, tail, after;  // tail: what follows the file in the line
        bool ok = true;
    };
    const std::string ini = "[General]\r\nlist=draussen\r\n\r\n[Recents]\r\nlist=a.ogg\r\ntimes=0\r\n[Other]\r\nlist=b";
    const Case cases[] = {
        {"within the section only, CR LF kept", ini, "|^list=|recents",
         "[General]\r\nlist=draussen\r\n\r\n[Recents]\r\ntimes=0\r\n[Other]\r\nlist=b"},
        {"everywhere, the last line without its end", ini, "|^list=", "[General]\r\n\r\n[Recents]\r\ntimes=0\r\n[Other]\r\n"},
        {"nothing matches: untouched", ini, "|^nichts=", ini},
        {"a pattern that does not compile: refused", ini, "|([", ini, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedEngine e;
        const std::string file = write(dir + "/app.conf", c.before, 0640);
        EXPECT_EQ(run(e, "ini|dellines|" + file + c.tail), c.ok) << e.errors.join('\n').toStdString();
        EXPECT_EQ(readFile(file), c.after);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode stays";
        EXPECT_EQ(e.errors.isEmpty(), c.ok) << e.errors.join('\n').toStdString();
    }
}

// A file that is not there has nothing to remove; a relative name, a link in the place of the
// file and a file with a second name are refused, and nothing anywhere changes; a simulation
// counts and changes nothing.
TEST(DelLines, RefusesWhatIsNotPlainlyTheOneFileAndSimulatesWithoutWriting) {
    const std::string dir = Sandbox::current().home();
    const std::string text = "keep=1\nRecent=geheim\n";
    const std::string target = write(dir + "/target.conf", text);
    const std::string twin = write(dir + "/twin.conf", text);
    ASSERT_EQ(::link(twin.c_str(), (dir + "/twin-2.conf").c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/link.conf").c_str()), 0);
    const struct {
        std::string line;
        bool ok;
    } cases[] = {
        {"ini|dellines|" + dir + "/missing.conf|^Recent=", true},
        {"ini|dellines|relative.conf|^Recent=", false},
        {"ini|dellines|" + dir + "/link.conf|^Recent=", false},
        {"ini|dellines|" + twin + "|^Recent=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RecordedEngine e;
        EXPECT_EQ(run(e, c.line), c.ok) << e.errors.join('\n').toStdString();
    }
    EXPECT_EQ(readFile(target), text);
    EXPECT_EQ(readFile(twin), text);
    EXPECT_FALSE(std::ifstream(dir + "/missing.conf").good());

    RecordedEngine e;
    e->SetReport(true);
    EXPECT_TRUE(run(e, "ini|dellines|" + target + "|^Recent="));
    EXPECT_EQ(readFile(target), text);
    EXPECT_TRUE(e.logs.join('\n').contains(QStringLiteral("Lösche 1 Zeilen aus ") + q(target)));
}

// The removed entry is nowhere on the medium afterwards: neither in the file nor in the blocks
// the old text lay in.
TEST(DelLines, TheRemovedEntryIsGoneFromTheMedium) {
    VX_SKIP_UNLESS_ROOT();
    VolumeImage volume(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const std::string secret = "file:///home/anna/Bewerbung-bei-der-Konkurrenz.odt";
    std::string text = "[General]\ngeometry=abc\n[RecentsMRL]\nlist=" + secret + "\n";
    // Large enough for blocks of its own, as a settings file with a long list has.
    for (int i = 0; i < 400; ++i) text += "setting" + std::to_string(i) + "=wert\n";
    const std::string file = write(volume.mountPoint() + "/vlc-qt-interface.conf", text);
    ::sync();
    RecordedEngine e;
    ASSERT_TRUE(run(e, "ini|dellines|" + file + "|^list=|RecentsMRL")) << e.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(file).find(secret), std::string::npos);
    EXPECT_NE(readFile(file).find("setting399=wert"), std::string::npos);
    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(volume.imageContains(secret));
    EXPECT_TRUE(volume.imageContains("setting399=wert"));
}


// Root working for a user edits that user's own file and keeps it the user's; a file the user may
// not write stays as it is.
TEST(DelLines, RootWorkingForAUserEditsOnlyWhatTheUserCould) {
    VX_SKIP_UNLESS_ROOT();
    const std::string dir = Sandbox::current().makeDir("nobody-config");
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(letOthersReach(dir));
    const std::string text = "keep=1\nRecent=geheim\n";
    const std::string own = write(dir + "/own.conf", text);
    ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    const std::string roots = write(dir + "/root.conf", text, 0644);
    ScopedEnv invoker("PKEXEC_UID", std::to_string(kNobody));
    RecordedEngine e;
    EXPECT_TRUE(run(e, "ini|dellines|" + own + "|^Recent=")) << e.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(own), "keep=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_FALSE(run(e, "ini|dellines|" + roots + "|^Recent="));
    EXPECT_EQ(readFile(roots), text);
}

}  // namespace
}  // namespace vxtest
