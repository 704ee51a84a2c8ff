// File lines: fields, masks, the age test, files in use, a stop, rename and reboot results, and
// the refusal of paths that stayed relative.
#include "tests/cleaning/cleaning_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QObject>

#include <filesystem>
#include <fstream>

#include "base/date_time.h"
#include "cleaning/file_actions.h"
#include "cleaning/file_actions_internal.h"
#include "wipe/include/Rirozere.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using vx::cleaning::TMagicCleaner;

std::string put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
}

bool exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(FileLine, FieldsMasksAndRelativePaths) {
    const std::string dir = Sandbox::current().makeDir("fields");
    put(dir + "/a.tmp", "a");
    put(dir + "/B.LOG", "b");
    put(dir + "/c.txt", "c");
    put(dir + "/sub/d.tmp", "d");
    const QString folder = q(dir);
    struct Row {
        QString line;
        bool result;
        QStringList deleted;  // "Lösche" rows of a simulation
        QString error;
    } rows[] = {
        {"file|delete|" + folder + "\\*.tmp", false, {}, "Aktion Datei: Fehler - nicht genügend Parameter"},
        {"file|delete|" + folder + "\\*.tmp|", false, {}, "Aktion Datei: Fehler - nicht genügend Parameter"},
        {"file|delete|" + folder + "\\*.TMP;*.log|x", true, {folder + "/B.LOG", folder + "/a.tmp"}, {}},
        {"file|delete|" + folder + "\\*.tmp||++", true, {folder + "/a.tmp", folder + "/sub/d.tmp"}, {}},
        {"file|delete|" + folder + "\\*.tmp|++", true, {folder + "/a.tmp", folder + "/sub/d.tmp"}, {}},
        {"file|delete|(((888\\*.tmp|++", false, {}, "kein absoluter Pfad"},
        {"file|delete|%VX_NO_SUCH_VAR%\\*.tmp|++", false, {}, "kein absoluter Pfad"},
        {"file|shuffle|" + folder + "\\*.tmp|x", false, {}, "Aktion Datei: Fehler - Typ unbekannt > shuffle"},
    };
    for (const Row& row : rows) {
        RecordedEngine e;
        e->SetReport(true);
        EXPECT_EQ(e->ExecuteActionLine(row.line, nullptr), row.result) << row.line.toStdString();
        QStringList deleted;
        for (const QString& log : e.logs)
            if (log.startsWith(QStringLiteral("Lösche "))) deleted << log.mid(7);
        deleted.sort();
        EXPECT_EQ(deleted, row.deleted) << row.line.toStdString();
        if (!row.error.isEmpty()) {
            EXPECT_TRUE(e.anyError(row.error)) << row.line.toStdString();
        }
        EXPECT_EQ(e->Writes().Attempts(), 0);
    }
    EXPECT_TRUE(exists(dir + "/a.tmp") && exists(dir + "/sub/d.tmp"));
}

TEST(FileLine, AgeByCalendarDayOfTheNewestTime) {
    RecordedEngine e;
    e->SetDaysUntilDelete(3);
    const double reference = e->ReferenceDay();
    // Noon of a day relative to the reference day, as a file time.
    const auto day = [&](int offset) { return time_t(vx::base::DateTimeToUnix(vx::base::DateOf(reference + offset) + 0.5)); };
    struct Case {
        int accessed, modified, changed;
        bool old;
    } cases[] = {
        {-1, -1, -1, true},
        {-10, -2, -1, true},
        {0, 0, 0, false},    // the reference day itself is not before it
        {-10, 0, -10, false},  // written on the day, read long ago
        {-10, -10, 0, false},  // renamed or given another mode on the day
        {1, -10, -10, false},
    };
    for (const Case& c : cases) {
        struct stat st{};
        st.st_atim.tv_sec = day(c.accessed);
        st.st_mtim.tv_sec = day(c.modified);
        st.st_ctim.tv_sec = day(c.changed);
        EXPECT_EQ(vx::cleaning::file_actions::QualifiesByAgeOf(*e, &st), c.old)
            << c.accessed << " " << c.modified << " " << c.changed;
    }
    EXPECT_FALSE(vx::cleaning::file_actions::QualifiesByAgeOf(*e, nullptr));  // unreadable: tomorrow

    // A file written a minute ago whose access time is old stays, and is not counted.
    const std::string dir = Sandbox::current().makeDir("age");
    const std::string fresh = put(dir + "/fresh.tmp", "1234567");
    const struct timespec times[2] = {{day(-10), 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_FALSE(vx::cleaning::QualifiesByAge(*e, q(fresh)));
    const QString line = "file|delete|" + q(dir) + "\\*.tmp|++";
    e->SetCollectionMode(true);
    EXPECT_TRUE(e->ExecuteActionLine(line, nullptr));
    EXPECT_EQ(e->CollectedSize(), 0);
    e->SetCollectionMode(false);
    EXPECT_TRUE(e->ExecuteActionLine(line, nullptr));
    EXPECT_EQ(readFile(fresh), "1234567");

    // Without an age every file goes.
    e->SetDaysUntilDelete(0);
    EXPECT_TRUE(vx::cleaning::QualifiesByAge(*e, q(dir + "/missing.tmp")));
    EXPECT_TRUE(e->ExecuteActionLine(line, nullptr));
    EXPECT_FALSE(exists(fresh));
}

TEST(FileLine, FileInUseIsReportedAndTheNextIsShredded) {
    const std::string dir = Sandbox::current().makeDir("inuse");
    const std::string held = put(dir + "/a.tmp", std::string(5000, 'h'));
    put(dir + "/b.tmp", std::string(3000, 'b'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(held.c_str(), O_RDONLY);
        (void)fd;
        ::pause();
        _exit(0);
    }
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};
    // Wait until the child holds the file.
    for (int i = 0; i < 500; ++i) {
        bool open = false;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd")) {
            std::error_code ec;
            if (fs::read_symlink(fd.path(), ec) == held) open = true;
        }
        if (open) break;
        ::usleep(10000);
    }
    RecordedEngine e;
    EXPECT_TRUE(e->ExecuteActionLine("file|delete|" + q(dir) + "\\*.tmp|x", nullptr));
    EXPECT_TRUE(exists(held));
    EXPECT_EQ(readFile(held), std::string(5000, 'h'));
    EXPECT_FALSE(exists(dir + "/b.tmp"));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Datei: Fehler > Datei blockiert, überspringe")));
    EXPECT_EQ(e->CollectedSize(), 3000);
}

int gProgressCalls = 0;
intptr_t gSeenOwner = 0;

extern "C" void stopAtFirstProgress(const char16_t*, uint64_t, uint64_t, uint32_t, intptr_t ctx1, intptr_t) {
    ++gProgressCalls;
    gSeenOwner = ctx1;
    fnShredderStop(-1);
}

TEST(FileLine, AStoppedShredEndsTheLineAndTheOwnerReachesTheCallbacks) {
    const std::string dir = Sandbox::current().makeDir("stop");
    put(dir + "/a.tmp", std::string(1 << 20, 'a'));
    put(dir + "/b.tmp", std::string(1 << 20, 'b'));
    QObject owner;
    auto engine = std::make_unique<TMagicCleaner>(&owner);
    QStringList logs;
    engine->OnLog = [&](const QString& t) { logs << t; };
    engine->SetProgressCallBack(&stopAtFirstProgress);
    gProgressCalls = 0;
    EXPECT_FALSE(engine->ExecuteActionLine("file|delete|" + q(dir) + "\\*.tmp|x", nullptr));
    EXPECT_GE(gProgressCalls, 1);
    // The whole pointer, not its lower half.
    EXPECT_EQ(gSeenOwner, reinterpret_cast<intptr_t>(&owner));
    EXPECT_TRUE(logs.contains(QStringLiteral("Abbruch durch Nutzer")));
    EXPECT_TRUE(exists(dir + "/b.tmp"));
    EXPECT_EQ(readFile(dir + "/b.tmp"), std::string(1 << 20, 'b'));
    fnShredderStop(0);
}

TEST(FileLine, ACancelBetweenFilesEndsTheLine) {
    const std::string dir = Sandbox::current().makeDir("cancel");
    put(dir + "/a.tmp", "a");
    put(dir + "/b.tmp", "b");
    RecordedEngine e;
    int asked = 0;
    // The first question lets the line start; the one before the second file stops it.
    e->OnBeforeAction = [&](const QString&, vx::cleaning::TActionTyp) { return ++asked > 1; };
    EXPECT_FALSE(e->ExecuteActionLine("file|delete|" + q(dir) + "\\*.tmp|x", nullptr));
    EXPECT_FALSE(exists(dir + "/a.tmp"));
    EXPECT_TRUE(exists(dir + "/b.tmp"));
}

TEST(FileLine, RenameAndRebootResultsAreChecked) {
    const std::string dir = Sandbox::current().makeDir("rename");
    put(dir + "/Old.txt", "old");
    put(dir + "/taken.txt", "taken");
    put(dir + "/two1.txt", "1");
    put(dir + "/two2.txt", "2");
    const QString folder = q(dir);
    RecordedEngine e;
    // The name is taken: an error row, the line goes on, both files keep their bytes.
    EXPECT_TRUE(e->ExecuteActionLine("file|rename|" + folder + "\\old.txt|taken.txt", nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Datei: Fehler - Umbenennen von ") + folder + "/Old.txt"));
    EXPECT_EQ(readFile(dir + "/taken.txt"), "taken");
    EXPECT_TRUE(e.logs.contains("Benenne Datei um von " + folder + "/Old.txt nach " + folder + "/taken.txt"));
    // A name with a folder in it would move the file elsewhere.
    EXPECT_FALSE(e->ExecuteActionLine("file|rename|" + folder + "\\Old.txt|..\\escaped.txt", nullptr));
    EXPECT_FALSE(exists(fs::path(dir).parent_path().string() + "/escaped.txt"));
    EXPECT_FALSE(e->ExecuteActionLine("file|rename|" + folder + "\\two*.txt|x.txt", nullptr));
    EXPECT_TRUE(e->ExecuteActionLine("file|rename|" + folder + "\\none.txt|x.txt", nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("umzubenennende Datei existiert nicht")));
    EXPECT_TRUE(e->ExecuteActionLine("file|rename|" + folder + "\\Old.txt|New.txt", nullptr));
    EXPECT_EQ(readFile(dir + "/New.txt"), "old");

    // No service in the sandbox: the mark is refused and said so.
    e.errors.clear();
    EXPECT_TRUE(e->ExecuteActionLine("file|rebootdelete|" + folder + "\\New.txt|x", nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Löschen nach Systemneustart nicht möglich ") + folder + "/New.txt"));
    EXPECT_TRUE(exists(dir + "/New.txt"));
}

TEST(FileLine, CopyAndMoveKeepTheTreeBelowTheTarget) {
    const std::string dir = Sandbox::current().makeDir("copy");
    put(dir + "/src/a.log", "a");
    put(dir + "/src/deep/b.log", "b");
    ::chmod((dir + "/src/deep/b.log").c_str(), 0640);
    const QString src = q(dir) + "\\src";
    RecordedEngine e;
    e->SetReport(true);
    EXPECT_TRUE(e->ExecuteActionLine("file|copy|" + src + "\\*.log|" + q(dir) + "\\copy|++", nullptr));
    EXPECT_FALSE(exists(dir + "/copy"));
    e->SetReport(false);
    EXPECT_TRUE(e->ExecuteActionLine("file|copy|" + src + "\\*.log|" + q(dir) + "\\copy|++", nullptr));
    EXPECT_EQ(readFile(dir + "/copy/deep/b.log"), "b");
    EXPECT_TRUE(exists(dir + "/src/deep/b.log"));
    EXPECT_TRUE(e->ExecuteActionLine("file|move|" + src + "\\*.log|" + q(dir) + "\\moved|++", nullptr));
    EXPECT_EQ(readFile(dir + "/moved/a.log"), "a");
    EXPECT_FALSE(exists(dir + "/src/deep/b.log"));
    struct stat st{};
    ASSERT_EQ(::stat((dir + "/moved/deep/b.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A move never replaces what carries the name: the error row names both.
    put(dir + "/src/a.log", "new");
    EXPECT_TRUE(e->ExecuteActionLine("file|move|" + src + "\\*.log|" + q(dir) + "\\moved|x", nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Datei: Fehler - Verschieben von ")));
    EXPECT_EQ(readFile(dir + "/moved/a.log"), "a");
    // In collection mode nothing but delete runs.
    e->SetCollectionMode(true);
    EXPECT_FALSE(e->ExecuteActionLine("file|copy|" + src + "\\*.log|" + q(dir) + "\\c2|++", nullptr));
    EXPECT_FALSE(exists(dir + "/c2"));
}

}  // namespace
}  // namespace vxtest
