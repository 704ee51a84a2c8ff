// The web cache in the suite's own store: selection, rows and folders, errors through the step
// callback, the early end, simulation, and what is left in the files afterwards.
#include <QFile>
#include <QFileInfo>

#include "cleaning/jet/jet.h"
#include "tests/cleaning_ie/web_cache_fixture.h"
#include "tests/support/ese_file.h"

namespace vxtest {
namespace {

using vx::cleaning::ie::wcContent;
using vx::cleaning::ie::wcCookies;
using vx::cleaning::ie::wcHistory;

QByteArray readAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(WebCacheTest, NoSelectionCallsNothing) {
    tool("net", 0);
    makeStore({{1, "Cookies", "", {"https://a.example/"}}});
    for (int flags : {0, 0x10000, 0x7FFF0000}) {
        EXPECT_TRUE(run(false, flags)) << flags;
        EXPECT_TRUE(steps_.empty()) << flags;
    }
    EXPECT_TRUE(toolCalls().isEmpty());
    EXPECT_EQ(urlsOf(1), QStringList{"https://a.example/"});
}

TEST_F(WebCacheTest, CookiesLoseRowsWithoutFolderHistoryKeepsThem) {
    tool("net", 0);
    const QString content = cachedPage();
    makeStore({{1, "Cookies", folder_ + "/missing-cookies", {"cookie://one/", "cookie://two/"}},
               {2, "History", folder_ + "/missing-history", {"https://history.example/"}},
               {3, "Content", content, {"https://content.example/page.htm"}},
               {4, "iedownload", "", {"https://download.example/file.zip"}}});

    EXPECT_TRUE(run(false, wcCookies | wcHistory | wcContent));

    EXPECT_TRUE(urlsOf(1).isEmpty());
    EXPECT_EQ(urlsOf(2), QStringList{"https://history.example/"});
    EXPECT_TRUE(urlsOf(3).isEmpty());
    // Downloads were not chosen.
    EXPECT_EQ(urlsOf(4), QStringList{"https://download.example/file.zip"});
    EXPECT_FALSE(QFileInfo::exists(content + "/page.htm"));
    EXPECT_TRUE(QFileInfo(content).isDir());
    EXPECT_EQ(files_, QStringList{content + "/page.htm"});
    int deleted = 0;
    for (const TStep& s : steps_) deleted += s.Code == 3 && s.Item.contains("://") ? 1 : 0;
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(toolCalls(), (QStringList{"net Stop WSearch", "net Start WSearch"}));
    const QStringList order = stepTexts();
    EXPECT_LT(order.indexOf("Verzeichnis Routinen Start"), order.indexOf("Defragmentiere Datenbank Start"));
    EXPECT_TRUE(order.contains("Defragmentiere Datenbank erfolgreich"));
    EXPECT_EQ(order.last(), "Beende Bereinigung");
}

TEST_F(WebCacheTest, DeletedAddressesLeaveNoByteBehind) {
    tool("net", 0);
    QStringList urls;
    for (int i = 0; i < 200; ++i) urls << QStringLiteral("https://secret-%1.example/markerQZX").arg(i);
    makeStore({{5, "Cookies", "", urls}, {6, "History", "", {"https://kept.example/"}}});
    ASSERT_TRUE(holds(allBytes(), "markerQZX"));

    EXPECT_TRUE(run(false, wcCookies));

    EXPECT_TRUE(urlsOf(5).isEmpty());
    EXPECT_EQ(urlsOf(6), QStringList{"https://kept.example/"});
    EXPECT_FALSE(holds(allBytes(), "markerQZX"));
    // No copy of the database is left beside it.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"WebCacheV01.dat"});
}

TEST_F(WebCacheTest, MissingContainerTableIsReportedAndSkipped) {
    tool("net", 0);
    makeStore({{7, "Cookies", "", {}, false}, {8, "Cookies2", "", {"cookie://x/"}}});
    EXPECT_TRUE(run(false, wcCookies));
    const TStep* missing = findStep("OpenTable:Container_7");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Code, -5);
    EXPECT_EQ(missing->Step, "Die Tabelle oder das Objekt existiert nicht");
    EXPECT_TRUE(urlsOf(8).isEmpty());
}

TEST_F(WebCacheTest, NoAtStoppingTheIndexerEndsAtOnce) {
    tool("net", 0);
    makeStore({{1, "Cookies", "", {"cookie://x/"}}});
    const QByteArray before = readAll(db_);
    EXPECT_FALSE(run(false, wcCookies, [](const TStep& s) { return s.Step != "Halte Indexierungsindex an"; }));
    EXPECT_EQ(stepTexts(), (QStringList{"Starte Bereinigung", "Halte Indexierungsindex an", "Beende Bereinigung"}));
    EXPECT_TRUE(toolCalls().isEmpty());
    EXPECT_EQ(readAll(db_), before);
}

TEST_F(WebCacheTest, NoAtARowEndsTheWalkAndReportsNoSuccess) {
    tool("net", 0);
    makeStore({{1, "Cookies", "", {"cookie://a/", "cookie://b/", "cookie://c/"}}});
    EXPECT_FALSE(run(false, wcCookies, [](const TStep& s) { return s.Code != 3; }));
    EXPECT_EQ(urlsOf(1), (QStringList{"cookie://b/", "cookie://c/"}));
    // The indexer is started again all the same.
    EXPECT_EQ(toolCalls(), (QStringList{"net Stop WSearch", "net Start WSearch"}));
}

TEST_F(WebCacheTest, SimulationListsAndChangesNothing) {
    tool("net", 0);
    const QString content = folder_ + "/INetCache";
    QDir().mkpath(content);
    QFile page(content + "/page.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("x");
    page.close();
    makeStore({{1, "Cookies", "", {"cookie://one/"}}, {3, "Content", content, {"https://c.example/"}}});
    const QByteArray before = readAll(db_);

    EXPECT_TRUE(run(true, wcCookies | wcContent));

    EXPECT_EQ(readAll(db_), before);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"WebCacheV01.dat"});
    EXPECT_TRUE(QFileInfo::exists(content + "/page.htm"));
    EXPECT_EQ(files_, QStringList{content + "/page.htm"});
    EXPECT_NE(findStep("cookie://one/"), nullptr);
    EXPECT_NE(findStep("https://c.example/"), nullptr);
    EXPECT_TRUE(toolCalls().isEmpty());
}

TEST_F(WebCacheTest, MissingToolsAndDatabaseAreReported) {
    // No net on PATH, no database: both are said, and nothing counts as cleaned.
    EXPECT_FALSE(run(false, wcCookies));
    const TStep* stop = findStep("Indexierungsindex kann nicht angehalten werden");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Code, -10);
    EXPECT_NE(findStep("Indexierungsindex kann nicht gestartet werden"), nullptr);
    const TStep* open = findStep("Open Database");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Code, -5);
}

TEST_F(WebCacheTest, ContainerSelectionTakesTheFirstChosenTest) {
    using vx::cleaning::ie::WebCacheContainerBit;
    struct TCase {
        int Flags;
        const char *Name, *Directory;
        int Bit;
    } cases[] = {
        {1, "Content.IE5", "", 1},       {2, "MSHist012024", "", 2},     {2, "history", "", 2},
        {4, "cookies", "", 4},           {8, "iedownload", "", 8},       {8, "x", "/c/Downloads/", 8},
        {16, "feedplat", "", 16},        {32, "DOMStore", "", 32},       {4, "Content", "", 0},
        {8 | 4, "CookiesDownload", "", 4}, {8, "CookiesDownload", "", 8}, {63, "AppCache", "", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WebCacheContainerBit(c.Flags, c.Name, c.Directory), c.Bit) << c.Name << " " << c.Flags;
}

TEST_F(WebCacheTest, DefragmentedCopyThatDoesNotOpenNeverReplacesTheDatabase) {
    makeStore({{1, "Cookies", "", {"cookie://x/"}}});
    const QByteArray before = readAll(db_);
    QFile bad(db_ + ".defrag");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("SQLite format 3", 16);
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    EXPECT_FALSE(vx::cleaning::ie::SwapInDefraggedWebCache(db_));
    EXPECT_EQ(readAll(db_), before);
    EXPECT_FALSE(QFileInfo::exists(db_ + ".backup"));
    EXPECT_FALSE(QFileInfo::exists(db_ + ".defrag"));
}

// A container folder that is, or lies behind, a link leads nowhere: what the link points at stays.
TEST_F(WebCacheTest, ContainerFoldersBehindLinksAreNotFollowed) {
    tool("net", 0);
    const QString outside = QString::fromStdString(Sandbox::current().makeDir("outside"));
    QFile keep(outside + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    ASSERT_TRUE(QFile::link(outside, folder_ + "/linked"));
    makeStore({{1, "Content", folder_ + "/linked", {"https://a.example/"}},
               {2, "Content2", folder_ + "/linked/", {"https://b.example/"}}});
    run(false, wcContent);
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(files_.isEmpty());
    // Without its folder a content container keeps its rows.
    EXPECT_EQ(urlsOf(1), QStringList{"https://a.example/"});
}

// A web cache in Windows' own format is never changed, however the run goes: here libesedb cannot
// read it (or is missing), the run says so and reports no success.
TEST_F(WebCacheTest, AnEseWebCacheIsLeftByteForByte) {
    tool("net", 0);
    tool("esentutl", 0);
    QByteArray data(16384, '\x5a');
    const char signature[] = {'\0', '\0', '\0', '\0', '\xEF', '\xCD', '\xAB', '\x89'};
    data.replace(0, 8, QByteArray(signature, 8));
    writeDatabase(data);
    for (bool simulate : {true, false}) {
        EXPECT_FALSE(run(simulate, wcCookies | wcContent)) << simulate;
        const TStep* attach = findStep("Attach Database");
        ASSERT_NE(attach, nullptr) << stepTexts().join(" / ").toStdString();
        EXPECT_EQ(attach->Code, -5);
        EXPECT_EQ(readAll(db_), data);
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"WebCacheV01.dat"});
    }
    // Its repair tool is never run on it either.
    EXPECT_TRUE(toolCalls().filter("esentutl").isEmpty()) << toolCalls().join(" / ").toStdString();
}

// A real web cache in Windows' own format, written by the test support: a simulation lists the
// rows of the chosen containers, a real run only counts them, and neither changes one byte of the
// database or of the cached files.
TEST_F(WebCacheTest, ARealEseWebCacheIsListedAndLeftByteForByte) {
    if (!vx::cleaning::jet::JetEseAvailable()) GTEST_SKIP() << "libesedb.so.1 cannot be loaded; ./setup installs it";
    tool("net", 0);
    tool("esentutl", 0);
    const QString content = cachedPage();
    std::vector<vxtest::ese::WebContainer> containers{
        {1, "Content", content.toStdString(), {}},
        {2, "Cookies", (folder_ + "/missing-cookies").toStdString(), {"cookie:user@cookies.example/"}},
        {3, "History", (folder_ + "/History").toStdString(), {"https://history.example/"}}};
    // Enough rows that the content table needs a chain of leaf pages in either layout.
    for (int i = 0; i < 1200; ++i)
        containers[0].Urls.push_back("https://content.example/" + std::to_string(i) + ".htm");
    auto listed = [this] {
        QStringList urls;
        for (const TStep& s : steps_)
            if (s.Code == 3 && !s.Item.isEmpty()) urls << s.Item;  // code 3 is also a phase text
        return urls;
    };

    for (const vxtest::ese::Layout& layout : {vxtest::ese::Layout{}, vxtest::ese::BrowserLayout()}) {
        SCOPED_TRACE(layout.PageSize);
        QFile::remove(QString::fromStdString(toolLog_));
        const QByteArray data = QByteArray::fromStdString(vxtest::ese::WebCache(containers, layout));
        ASSERT_GT(data.size(), qsizetype(8 * layout.PageSize));
        writeDatabase(data);

        EXPECT_TRUE(run(true, wcCookies | wcContent)) << stepTexts().join(" / ").toStdString();
        const QStringList urls = listed();
        EXPECT_EQ(urls.size(), 1201);
        EXPECT_TRUE(urls.contains("https://content.example/1199.htm"));
        EXPECT_TRUE(urls.contains("cookie:user@cookies.example/"));
        EXPECT_FALSE(urls.contains("https://history.example/")) << "history was not chosen";
        EXPECT_EQ(readAll(db_), data);
        EXPECT_TRUE(toolCalls().isEmpty()) << toolCalls().join(" / ").toStdString();

        EXPECT_FALSE(run(false, wcCookies | wcContent | wcHistory)) << "nothing was deleted";
        EXPECT_TRUE(listed().isEmpty()) << "no row is reported as deleted: " << listed().join(" / ").toStdString();
        EXPECT_NE(findStep("Die WebCache Datenbank ist eine ESE-Datei: sie wird nur gelesen, nichts wird gelöscht"),
                  nullptr);
        EXPECT_NE(findStep("WebCache (ESE-Datei): 1201 Einträge gelesen, keiner gelöscht"), nullptr)
            << stepTexts().join(" / ").toStdString();
        EXPECT_EQ(readAll(db_), data);
        EXPECT_EQ(readAll(content + "/page.htm"), "<html>cached</html>");
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"WebCacheV01.dat"});
        EXPECT_TRUE(toolCalls().filter("esentutl").isEmpty()) << toolCalls().join(" / ").toStdString();
    }
}

}  // namespace
}  // namespace vxtest
