// The Firefox items as users meet them: an ordinary user cleans a profile of their own, and root,
// cleaning a profile whose owner laid links to root's files in it, never writes through them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>

#include "cleaning/browsers/browser_cleaners.h"
#include "tests/cleaning_browsers/firefox_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/other_user.h"

namespace {

using namespace vx::test;

const int AllCodes[] = {19, 20, 21, 22, 23, 25, 26, 27};

void GiveTo(const std::string& Folder, uid_t Uid) {
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), Uid, Uid), 0) << entry.path();
    ASSERT_EQ(::lchown(Folder.c_str(), Uid, Uid), 0);
}

TEST(FirefoxUsers, OrdinaryUserCleansOwnProfile) {
    VX_SKIP_UNLESS_ROOT();
    const TFirefoxProfile p = MakeFirefoxProfile();
    const std::string home = vxtest::Sandbox::current().home();
    GiveTo(home, vxtest::kNobody);
    ASSERT_TRUE(vxtest::letOthersReach(p.Profile));
    ASSERT_TRUE(vxtest::letOthersReach(p.Cache));
    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
        TRecordingHost host;
        for (const int code : AllCodes)
            vx::cleaning::browsers::RunBrowserCleaner(host, code, QString::fromStdString(p.Profile), false);
        return std::to_string(host.ErrorRows()) + " " + std::to_string(host.FailedWipes.size());
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "0 0");
    EXPECT_TRUE(Occurrences({p.Profile, p.Cache}, SecretUrl).empty());
    EXPECT_EQ(QuerySql(p.Profile + "places.sqlite",
                       "SELECT url FROM moz_places p JOIN moz_bookmarks b ON b.fk = p.id WHERE b.id = 10"),
              BookmarkUrl);
    // What the user's run wrote stays the user's.
    struct stat st {};
    ASSERT_EQ(::stat((p.Profile + "prefs.js").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, vxtest::kNobody);
}

TEST(FirefoxUsers, RootNeverWritesThroughLinksTheProfileOwnerLaid) {
    VX_SKIP_UNLESS_ROOT();
    const TFirefoxProfile p = MakeFirefoxProfile(false);
    // Root's own files, each with what an item would remove.
    const std::string rootFolder = vxtest::Sandbox::current().makeDir("root-owned");
    const std::string rootPrefs = rootFolder + "/prefs.js";
    WriteBytes(rootPrefs, "user_pref(\"browser.history.last_page_visited\", \"root\");\n");
    const std::string rootCookies = rootFolder + "/cookies.txt";
    WriteBytes(rootCookies, ".root.example\tTRUE\t/\tFALSE\t0\ta\tb\n");
    const std::string rootDb = rootFolder + "/places.sqlite";
    fs::copy_file(p.Profile + "places.sqlite", rootDb);
    WriteBytes(rootFolder + "/Crashes/keep", "root's crash folder");
    WriteBytes(rootFolder + "/storage/default/site/ls/keep", "root's storage");
    WriteBytes(rootFolder + "/logins.json", "root's logins");

    for (const char* name : {"prefs.js", "cookies.txt", "places.sqlite", "Crashes", "logins.json"})
        fs::remove_all(p.Profile + name);
    fs::remove_all(p.Profile + "storage");
    fs::create_symlink(rootPrefs, p.Profile + "prefs.js");
    fs::create_symlink(rootCookies, p.Profile + "cookies.txt");
    fs::create_symlink(rootDb, p.Profile + "places.sqlite");
    fs::create_symlink(rootFolder + "/Crashes", p.Profile + "Crashes");
    fs::create_symlink(rootFolder + "/storage", p.Profile + "storage");
    fs::create_symlink(rootFolder + "/logins.json", p.Profile + "logins.json");
    GiveTo(vxtest::Sandbox::current().home(), vxtest::kNobody);

    const auto before = Snapshot({rootFolder});
    TRecordingHost host;
    for (const int code : AllCodes)
        vx::cleaning::browsers::RunBrowserCleaner(host, code, QString::fromStdString(p.Profile), false);
    EXPECT_EQ(Snapshot({rootFolder}), before);
    for (const QString& wiped : host.WipedFiles())
        EXPECT_FALSE(wiped.startsWith(QString::fromStdString(rootFolder))) << wiped.toStdString();
    // The refused files are error rows, not silence.
    EXPECT_GE(host.ErrorRows(), 3) << host.Texts().join(QLatin1Char('\n')).toStdString();
    // The rest of the profile was still cleaned.
    EXPECT_FALSE(fs::exists(p.Profile + "cookies.sqlite"));
}

}  // namespace
