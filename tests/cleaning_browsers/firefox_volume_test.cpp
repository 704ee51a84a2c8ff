// The Firefox items on the volumes a profile lives on (ext4, NTFS through ntfs-3g): after all
// items the visited address is nowhere on the medium, not in a freed block of a database, its
// journal or log, nor in an old copy of a rewritten file.
#include <gtest/gtest.h>

#include <QString>

#include "cleaning/browsers/browser_cleaners.h"
#include "tests/cleaning_browsers/firefox_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/images.h"

namespace {

using namespace vx::test;

TEST(FirefoxVolumes, VisitedAddressLeavesNoByteOnTheMedium) {
    VX_SKIP_UNLESS_MOUNT();
    for (const vxtest::ImageFs kind : {vxtest::ImageFs::Ext4, vxtest::ImageFs::Ntfs}) {
        const bool ntfs = kind == vxtest::ImageFs::Ntfs;
        SCOPED_TRACE(ntfs ? "ntfs" : "ext4");
        if (ntfs && !vxtest::canMountNtfs()) continue;
        vxtest::VolumeImage volume(kind, 64ull << 20);
        ASSERT_TRUE(volume.ok()) << volume.error();
        // A profile kept on the volume by its absolute path: its cache lies inside it.
        const TFirefoxProfile made = MakeFirefoxProfile();
        const std::string profile = volume.mountPoint() + "/profil/";
        fs::copy(made.Profile, profile, fs::copy_options::recursive);
        fs::copy(made.Cache, profile, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove_all(made.Profile);
        fs::remove_all(made.Cache);
        // Firefox writes some hundred preferences: prefs.js never fits inside an NTFS file
        // record. (A file that small keeps its bytes in the record, and ntfs-3g leaves the tail of
        // them in the record's unused end when a name of the file goes.)
        std::string prefs = ReadBytes(profile + "prefs.js");
        for (int i = 0; i < 60; ++i)
            prefs += "user_pref(\"vx.filler." + std::to_string(i) + "\", \"some value\");\n";
        WriteBytes(profile + "prefs.js", prefs);
        ASSERT_FALSE(Occurrences({profile}, SecretUrl).empty());
        ::sync();

        TRecordingHost host;
        for (const int code : {19, 20, 21, 22, 23, 25, 26, 27})
            vx::cleaning::browsers::RunBrowserCleaner(host, code, QString::fromStdString(profile), false);
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(host.FailedWipes.isEmpty());
        EXPECT_EQ(QuerySql(profile + "places.sqlite",
                           "SELECT url FROM moz_places p JOIN moz_bookmarks b ON b.fk = p.id WHERE b.id = 10"),
                  BookmarkUrl);
        ASSERT_TRUE(volume.unmount());
        EXPECT_FALSE(volume.imageContains(SecretUrl));
        EXPECT_TRUE(volume.imageContains(BookmarkUrl));
    }
}

}  // namespace
