#include "cleaning/browser_profiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

namespace fs = std::filesystem;
using namespace vx::cleaning;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A process that lives until the object goes; with a file, it holds a record lock on it first.
class Child {
public:
    explicit Child(const std::string& lockedFile = {}) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (!lockedFile.empty()) {
                const int fd = open(lockedFile.c_str(), O_RDWR | O_CREAT, 0644);
                struct flock lock{};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
            }
            (void)!write(ready[1], "x", 1);
            for (;;) pause();
        }
        char c = 0;
        close(ready[1]);
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
    }
    ~Child() { end(); }
    pid_t pid() const { return pid_; }
    // Ends the process and reaps it; its id then names nothing.
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -pid_;
    }
    pid_t deadPid() const { return pid_ < 0 ? -pid_ : 0; }

private:
    pid_t pid_ = 0;
};

std::string hostName() {
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

}  // namespace

TEST(BrowserProfiles, ProfilesStopAtTheFirstMissingSectionAndResolveRelativeAndAbsolutePaths) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    // No Firefox at all: a new one would make its profiles in the XDG folder.
    EXPECT_EQ(GetFirefoxRoamingFolder(), q(box.configHome()) + "/mozilla/firefox/");
    EXPECT_TRUE(GetFirefoxProfiles().isEmpty());
    EXPECT_FALSE(GetFirefoxCacheFolders().has_value());
    const QString roaming = q(box.home()) + "/.mozilla/firefox/";

    const std::string absolute = box.tmpDir() + "/FF/Profil";
    box.writeFile(box.home() + "/.mozilla/firefox/profiles.ini",
                  "[General]\nStartWithLastProfile=1\n\n"
                  "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n\n"
                  "[Profile2]\nName=danach\nPath=Profiles/later\n");
    // Firefox keeps to its old folder where it exists.
    EXPECT_EQ(GetFirefoxRoamingFolder(), roaming);
    EXPECT_EQ(GetFirefoxProfiles(), QStringList{"default=" + roaming + "Profiles/abc.default/"});
    // The cache list needs the local folder.
    EXPECT_FALSE(GetFirefoxCacheFolders().has_value());

    box.writeFile(box.home() + "/.mozilla/firefox/profiles.ini",
                  "[Profile0]\nName=default\nPath=Profiles/abc.default\n\n"
                  "[profile1]\nName=Arbeit\nIsRelative=0\nPath=" + absolute + "/\n\n"
                  "[Profile2]\nName=Leer\nIsRelative=1\n");
    fs::create_directories(box.cacheHome() + "/mozilla/firefox");
    const QString local = q(box.cacheHome()) + "/mozilla/firefox/";
    EXPECT_EQ(GetFirefoxLocalFolder(), local);
    // A section without a path names no profile and is left out.
    EXPECT_EQ(GetFirefoxProfiles(), QStringList({"default=" + roaming + "Profiles/abc.default/",
                                                  "Arbeit=" + q(absolute) + "/"}));
    const std::optional<QStringList> caches = GetFirefoxCacheFolders();
    ASSERT_TRUE(caches.has_value());
    EXPECT_EQ(*caches, QStringList({"default=" + local + "Profiles/abc.default/cache2/",
                                    "Arbeit=" + q(absolute) + "/"}));
}

// Each install keeps its profile set in a place of its own; one profile two sets name is one.
TEST(BrowserProfiles, ProfilesOfEveryPlaceAreListedPlaceByPlaceWithTheirInstallsCaches) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string shared = box.tmpDir() + "/Geteilt";
    const struct {
        std::string folder;  // of profiles.ini, below the home
        std::string cache;   // the install's cache folder, below the home
        std::string name;
    } sets[] = {
        {".mozilla/firefox", ".cache/mozilla/firefox", "alt"},
        {".config/mozilla/firefox", ".cache/mozilla/firefox", "neu"},
        {"snap/firefox/common/.mozilla/firefox", "snap/firefox/common/.cache/mozilla/firefox", "snap"},
        {".var/app/org.mozilla.firefox/.mozilla/firefox", ".var/app/org.mozilla.firefox/cache/mozilla/firefox",
         "flatpak"},
        {".var/app/org.mozilla.firefox/config/mozilla/firefox", ".var/app/org.mozilla.firefox/cache/mozilla/firefox",
         "flatpak-neu"},
    };
    for (const auto& set : sets)
        box.writeFile(box.home() + "/" + set.folder + "/profiles.ini",
                      "[Profile0]\nName=" + set.name + "\nPath=p." + set.name + "\n\n[Profile1]\nName=geteilt\n"
                      "IsRelative=0\nPath=" + shared + "\n");
    const QList<TFirefoxProfileEntry> found = ReadFirefoxProfileEntries();
    ASSERT_EQ(found.size(), static_cast<qsizetype>(std::size(sets)) + 1);
    for (size_t i = 0; i < std::size(sets); ++i) {
        const TFirefoxProfileEntry& entry = found[i == 0 ? 0 : i + 1];
        EXPECT_EQ(entry.Name, q(sets[i].name));
        EXPECT_EQ(entry.Folder, q(box.home() + "/" + sets[i].folder + "/p." + sets[i].name + "/"));
        EXPECT_EQ(entry.CacheFolder, q(box.home() + "/" + sets[i].cache + "/p." + sets[i].name + "/"));
    }
    EXPECT_EQ(found[1].Folder, q(shared) + "/");
    EXPECT_EQ(found[1].CacheFolder, q(shared) + "/") << "an absolute profile keeps its cache itself";
}

TEST(BrowserProfiles, OperaFileStringsFollowEveryMarker) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const struct {
        const char* name;
        std::string bytes;
        QStringList strings;
    } cases[] = {
        {"marker after a lone 1E", std::string("\x1E\x1E\x00\x03" "abc", 7), {"abc"}},
        {"two strings and an empty one",
         std::string("xx\x1E\x00\x02" "de" "\x1E\x00\x00" "\x1E\x00\x01\xE4", 14),
         {"de", "", QString::fromLatin1("\xE4")}},
        {"cut off by the end", std::string("\x1E\x00\x05" "ab", 5), {"ab"}},
        {"marker at the very end", std::string("ab\x1E\x00", 4), {}},
    };
    for (const auto& c : cases) {
        const std::string file = box.writeFile(std::string("opera/") + c.name, c.bytes);
        EXPECT_EQ(ParseOperaFile(q(file)), c.strings) << c.name;
    }
    EXPECT_TRUE(ParseOperaFile(q(box.tmpDir() + "/fehlt.dat")).isEmpty());
}

TEST(BrowserProfiles, OperaMainFolderOnlyWhenItExists) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    EXPECT_TRUE(GetOperaMainFolder().isEmpty());
    fs::create_directories(box.configHome() + "/opera");
    EXPECT_EQ(GetOperaMainFolder(), q(box.configHome()) + "/opera/");
}

TEST(BrowserProfiles, ALockCountsOnlyWhileItNamesALiveProcessOfThisComputer) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("profil");
    Child live;
    Child gone;
    gone.end();
    ASSERT_GT(live.pid(), 0);
    ASSERT_GT(gone.deadPid(), 0);
    const std::string livePid = std::to_string(live.pid());
    const struct {
        const char* lock;
        std::string target;
        bool inUse;
    } cases[] = {
        {"SingletonLock", hostName() + "-" + livePid, true},
        {"SingletonLock", hostName() + "-" + std::to_string(gone.deadPid()), false},
        {"SingletonLock", "anderer-rechner-" + livePid, false},
        {"SingletonLock", hostName() + "-" + livePid + "x", false},
        {"lock", "127.0.1.1:+" + livePid, true},
        {"lock", "::1:+" + livePid, true},
        {"lock", "127.0.0.1:+" + std::to_string(gone.deadPid()), false},
        {"lock", "192.0.2.77:+" + livePid, false},  // a documentation address: never ours
    };
    for (const auto& c : cases) {
        const std::string lock = folder + "/" + c.lock;
        fs::remove(lock);
        fs::create_symlink(c.target, lock);  // dangles, as the browsers leave it
        QString holder;
        EXPECT_EQ(BrowserProfileInUse(q(folder), &holder), c.inUse) << c.lock << " " << c.target;
        EXPECT_EQ(BrowserLockFileHeld(q(lock)), c.inUse) << c.target;
        if (c.inUse) {
            EXPECT_TRUE(holder.contains("PID " + q(livePid))) << holder.toStdString();
        }
        fs::remove(lock);
    }
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
    // A lock that is a plain file names nobody.
    box.writeFile("profil/SingletonLock", hostName() + "-" + livePid);
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
}

TEST(BrowserProfiles, FirefoxParentLockIsHeldOnlyWhileItsProcessKeepsTheRecordLock) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("ffprofil");
    const std::string parentLock = folder + "/.parentlock";
    box.writeFile("ffprofil/.parentlock", "");
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));  // the file stays after Firefox ends
    {
        Child firefox(parentLock);
        QString holder;
        EXPECT_TRUE(BrowserProfileInUse(q(folder), &holder));
        EXPECT_TRUE(holder.contains(QString::number(firefox.pid()))) << holder.toStdString();
    }
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
    // A link standing for the file is not followed.
    fs::remove(parentLock);
    const std::string elsewhere = box.writeFile("anderswo", "");
    fs::create_symlink(elsewhere, parentLock);
    Child holderOfOther(elsewhere);
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
}

TEST(BrowserProfiles, AnotherUsersBrowserIsLiveToo) {
    VX_SKIP_UNLESS_ROOT();
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("geteilt");
    Child rootsBrowser;
    fs::create_symlink(hostName() + "-" + std::to_string(rootsBrowser.pid()), folder + "/SingletonLock");
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    // Nobody may not signal root's process, and still sees that it lives.
    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
        return std::string(BrowserProfileInUse(q(folder)) ? "in use" : "free");
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "in use");
}

TEST(BrowserProfiles, APlantedPipeOrLinkAsParentLockNeitherBlocksNorLeadsElsewhere) {
    VX_SKIP_UNLESS_ROOT();
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("fremd");
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    ::chown(folder.c_str(), vxtest::kNobody, vxtest::kNobody);
    // The folder's owner puts a pipe where the lock file belongs: opening it for reading would
    // wait for a writer forever.
    const vxtest::OtherUserRun made = vxtest::runAsUser(vxtest::kNobody, [&] {
        return std::to_string(::mkfifo((folder + "/.parentlock").c_str(), 0666));
    });
    ASSERT_TRUE(made.ran);
    ASSERT_EQ(made.output, "0");
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
    // A link to a file a process of root holds locked is not followed.
    const std::string held = box.writeFile("gesperrt", "");
    Child holder(held);
    fs::remove(folder + "/.parentlock");
    fs::create_symlink(held, folder + "/.parentlock");
    EXPECT_FALSE(BrowserProfileInUse(q(folder)));
}
