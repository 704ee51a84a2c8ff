// The User Assist list: decoding of the store's value names, the recently used applications of the
// desktop's list, and the filter.
#include <gtest/gtest.h>

#include <QFile>

#include "base/registry.h"
#include "cleaning/user_assist.h"
#include "tests/support/sandbox.h"

using namespace vx::cleaning;

namespace {

QString rot13(const QString& text) { return DecodeRot13(text); }

}  // namespace

TEST(UserAssist, DecodeTable) {
    struct Case { QString decoded; QString shown; };
    const Case cases[] = {
        {"UEME_RUNPATH:C:\\Tools\\x.exe", "C:\\Tools\\x.exe"},
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe", "notepad.exe"},
        {"UEME_CTLSESSION", ""},
        {"UEME_RUNPIDL:%csidl2%\\{ABC}\\Zubehör.lnk", "Zubehör.lnk"},
        {"C:\\Plain\\Path.exe", "C:\\Plain\\Path.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded.toStdString());
        EXPECT_EQ(UserAssistDisplayName(DecodeRot13(rot13(c.decoded))), c.shown);
    }
    EXPECT_EQ(DecodeRot13("HRZR_EHACNGU:P:\\Gbbyf\\k.rkr 09 äß"), "UEME_RUNPATH:C:\\Tools\\x.exe 09 äß");
}

// The store is read from its keys in order, the last two only on the systems that have them; the
// decoding runs from the last entry to the first, drops what shows as nothing, and a cancel leaves
// the entries not yet reached encoded.
TEST(UserAssist, ReadDecodeAndCancel) {
    const QStringList keys = UserAssistKeys(vx::base::osWin10);
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(UserAssistKeys(vx::base::osWinXP).size(), 3);
    {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(keys[0], true));
        reg.WriteString(rot13("UEME_RUNPATH:C:\\Tools\\x.exe"), "");
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(keys[4], true));
        reg.WriteString(rot13("UEME_CTLSESSION"), "");
        reg.WriteString(rot13("{6D809377-6AF0-444B-8957-A3773F02200E}\\notepad.exe"), "");
    }
    QStringList names = ReadUserAssistNames(vx::base::osWin10);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], rot13("UEME_RUNPATH:C:\\Tools\\x.exe"));
    EXPECT_EQ(ReadUserAssistNames(vx::base::osWinXP).size(), 1);

    QStringList all = names;
    EXPECT_TRUE(DecodeUserAssistData(all, nullptr));
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains("C:\\Tools\\x.exe"));
    EXPECT_TRUE(all.contains("notepad.exe"));

    QStringList stopped = {rot13("UEME_RUNPATH:C:\\a.exe"), rot13("UEME_RUNPATH:C:\\b.exe"),
                           rot13("UEME_RUNPATH:C:\\c.exe")};
    QList<int> shown;
    EXPECT_FALSE(DecodeUserAssistData(stopped, [&](int index, const QString&, int percent) {
        shown << percent;
        return index > 1;
    }));
    EXPECT_EQ(stopped, (QStringList{rot13("UEME_RUNPATH:C:\\a.exe"), "C:\\b.exe", "C:\\c.exe"}));
    EXPECT_EQ(shown, (QList<int>{33, 66}));

    QStringList none;
    EXPECT_TRUE(DecodeUserAssistData(none, nullptr));
}

TEST(UserAssist, RecentApplicationsAndFilter) {
    const QString file = QString::fromStdString(vxtest::Sandbox::current().dataHome()) +
                         "/recently-used.xbel";
    EXPECT_EQ(RecentlyUsedFile(), file);
    EXPECT_TRUE(ReadRecentApplications(file).isEmpty());
    QFile xbel(file);
    ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
    xbel.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/a.txt" added="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="text/plain"/>
      <bookmark:applications>
        <bookmark:application name="Text Editor" exec="&apos;gnome-text-editor %u&apos;" modified="2026-01-01T00:00:00Z" count="2"/>
        <bookmark:application name="gimp" exec="&apos;gimp-2.10 %u&apos;" modified="2026-01-01T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/b.txt" added="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <bookmark:applications>
        <bookmark:application name="Text Editor" exec="&apos;gnome-text-editor %u&apos;" modified="2026-01-01T00:00:00Z" count="1"/>
        <bookmark:application name="vlc" exec="&apos;vlc&apos;" modified="2026-01-01T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)");
    xbel.close();
    const QStringList apps = ReadRecentApplications(file);
    EXPECT_EQ(apps, (QStringList{"Text Editor (gnome-text-editor)", "gimp (gimp-2.10)", "vlc"}));

    EXPECT_EQ(FilterUserAssist(apps, ""), apps);
    EXPECT_EQ(FilterUserAssist(apps, "tEXT"), QStringList{"Text Editor (gnome-text-editor)"});
    EXPECT_TRUE(FilterUserAssist(apps, "emacs").isEmpty());
}
