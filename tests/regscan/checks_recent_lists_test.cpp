// The check of most-recently-used lists on an imported store and on the user's recently-used.xbel.
#include <QDir>
#include <QFile>
#include <QUrl>

#include "base/check_privileges.h"
#include "regscan/check_recent_lists.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace {

QString crlf(QString text) { return text.replace(QLatin1String("\n"), QLatin1String("\r\n")); }

const char* const kLists = R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"MRUList"="vxnirgends55\\1"
"a"="notepad\\1"
"b"=""
"c"="ab"
"url1"="vxnirgends55\\1"
"d"="sh\\1"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\OpenSaveMRU]
"a"="C:\\Daten"
"b"="\\\\srv\\share\\weg.txt"
"MRUList"="C:\\Weg\\mrulist.txt"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\OpenSaveMRU\txt]
"a"="C:\\Daten"
"b"="C:\\Daten\\da.txt"
"c"="\\\\srv\\share\\weg.txt"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Applets\Paint\Recent File List]
"File1"="C:\\Weg\\bild.png"
"File2"="C:\\Daten\\da.txt"
"File3"="\\\\srv\\share\\bild.png"

[HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache]
"C:\\Weg\\app.exe"="App"
"LangID"=hex:07,04

[HKEY_CURRENT_USER\Software\Microsoft\Windows\ShellNoRoam\MUICache]
"@C:\\Weg\\alt.exe"="Alt"
)";

class RecentLists : public regscantest::CheckTest {
protected:
    void SetUp() override {
        CheckTest::SetUp();
        makeFile(QStringLiteral("Daten/da.txt"));
    }
    // A store finding as findings() shows it; view 2 carries the flag.
    QString row(const QString& key, const QString& value, const QString& detail, const char* why, bool view2) const {
        return QStringLiteral("HKEY_CURRENT_USER|HKEY_CURRENT_USER%1|%1|%2|%3|2|%4|1|5|%5")
            .arg(key, value, detail, reason(why))
            .arg(view2 ? 1 : 0);
    }
    // The same finding in every view the list is walked in.
    QStringList both(const QString& key, const QString& value, const QString& detail, const char* why) const {
        QStringList rows{row(key, value, detail, why, false)};
        if (vx::base::IsWin64()) rows << row(key, value, detail, why, true);
        return rows;
    }
    QString bookmarks() const { return QString::fromStdString(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/recently-used.xbel"); }
    void writeBookmarks(const QStringList& hrefs) {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
                                      " xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n");
        for (const QString& href : hrefs)
            text += QStringLiteral("  <bookmark href=\"%1\" added=\"2024-01-01T00:00:00Z\">\n    <info/>\n  </bookmark>\n")
                        .arg(href.toHtmlEscaped());
        text += QStringLiteral("</xbel>\n");
        QFile file(bookmarks());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    const QString run = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU");
    const QString openSave = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU");
    const QString applet = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Paint\\Recent File List");
    const QString mui = QStringLiteral("\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache");
};

}  // namespace

TEST_F(RecentLists, EntriesWhoseProgramFileOrFolderIsGone) {
    importRegistry(crlf(QString::fromUtf8(kLists)));
    CheckMostRecentlyUsed(session);
    QStringList expected;
    for (bool view2 : {false, true}) {
        if (view2 && !vx::base::IsWin64()) break;
        expected << row(run, QStringLiteral("a"), QStringLiteral("notepad.exe"), "strInvalidpath", view2)
                 << row(mui, QStringLiteral("C:\\Weg\\app.exe"), QStringLiteral("c:\\weg\\app.exe"), "strMissingFile", view2)
                 << row(openSave + QStringLiteral("\\txt"), QStringLiteral("a"), QStringLiteral("C:\\Daten"), "strMissingFile", view2);
        if (!view2)
            expected << row(applet, QStringLiteral("File1"), QStringLiteral("C:\\Weg\\bild.png"), "strMissingFile",
                            vx::base::IsWin64() && sizeof(void*) == 8);
    }
    EXPECT_EQ(findings(), expected);
    EXPECT_TRUE(summarySeverity().contains(texts["strMedium"]));

    // Before Vista the program names are cached under another key.
    session.ClearResults();
    CheckMostRecentlyUsed(session, vx::base::osWinXP);
    const QString old = QStringLiteral("\\Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache");
    EXPECT_TRUE(findings().contains(row(old, QStringLiteral("@C:\\Weg\\alt.exe"), QStringLiteral("c:\\weg\\alt.exe"),
                                        "strMissingFile", false)));
    EXPECT_FALSE(findings().join(QLatin1Char('\n')).contains(mui));
}

TEST_F(RecentLists, AnIgnoredListLeavesTheOthersAndAnIgnoredAppletAreaEndsNormally) {
    importRegistry(crlf(QString::fromUtf8(kLists)));
    session.FIgnoreList << QStringLiteral("HKEY_CURRENT_USER") + run + QStringLiteral("|")
                        << QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets|")
                        << QStringLiteral("HKEY_CURRENT_USER") + mui + QStringLiteral("|C:\\WEG\\APP.EXE");
    CheckMostRecentlyUsed(session);
    QStringList expected = both(openSave + QStringLiteral("\\txt"), QStringLiteral("a"), QStringLiteral("C:\\Daten"), "strMissingFile");
    EXPECT_EQ(findings(), expected);
}

TEST_F(RecentLists, BookmarksOfRemovedLocalFiles) {
    const QString present = QString::fromStdString(vxtest::Sandbox::current().writeFile("Bilder/da sein.png", "x"));
    const QString removed = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + QStringLiteral("/Bilder/weg ä.png");
    const QString href = QUrl::fromLocalFile(removed).toString(QUrl::FullyEncoded);
    writeBookmarks({QUrl::fromLocalFile(present).toString(QUrl::FullyEncoded), href, QStringLiteral("https://example.org/weg.png"),
                    QStringLiteral("file://anderer/weg.png")});
    CheckMostRecentlyUsed(session);
    EXPECT_EQ(findings(), QStringList{QStringLiteral("|%1|bookmark|%2|%3|2|%4|1|5|0")
                                          .arg(bookmarks(), href, removed, reason("strMissingFile"))});

    // The whole file, or the one bookmark, on the ignore list.
    for (const QString& entry : {bookmarks() + QStringLiteral("|"), bookmarks() + QLatin1Char('|') + href.toUpper()}) {
        session.ClearResults();
        session.FIgnoreList = QStringList{entry};
        CheckMostRecentlyUsed(session);
        EXPECT_EQ(findings(), QStringList()) << entry.toStdString();
        EXPECT_TRUE(summaryOk());
    }
}

TEST_F(RecentLists, ACancelBeforeTheCheckStillWritesItsSummary) {
    importRegistry(crlf(QString::fromUtf8(kLists)));
    terminated = true;
    CheckMostRecentlyUsed(session);
    EXPECT_EQ(findings(), QStringList());
    EXPECT_EQ(summaryCount(), QStringLiteral("0"));
    EXPECT_TRUE(summaryOk()) << summarySeverity().toStdString();
}
