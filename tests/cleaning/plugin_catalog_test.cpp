// The whole shipped plug-in catalog over one home that holds the traces of every program it knows
// and their neighbours: a simulation changes no byte, each item takes exactly its own traces and
// leaves every other byte, and a fresh account is offered only what its programs left.
#include "tests/cleaning/cleaning_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/system_level.h"
#include "cleaning/plugin_loader.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/plugins_page.h"
#include "cleaning/plugin_tree.h"
#include "tests/cleaning/plugins_fixture.h"
#include "tests/support/other_user.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using vx::cleaning::TPActionInfo;

// "~/" is the home, "$TMP/" the temporary folder, "$LOG/" the system's log folder of the sandbox.
std::string at(const std::string& spec) {
    const auto& s = Sandbox::current();
    const auto swap = [&](const std::string& prefix, const std::string& value) {
        return spec.rfind(prefix, 0) == 0 ? value + "/" + spec.substr(prefix.size()) : std::string();
    };
    for (const auto& [prefix, value] : {std::pair<std::string, std::string>{"~/", s.home()},
                                        {"$TMP/", s.tmpDir()},
                                        {"$LOG/", s.root() + "/system/var/log"}})
        if (std::string p = swap(prefix, value); !p.empty()) return p;
    return spec;
}

void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file whose lines the item takes out; every other line stays as it was.
struct Edited {
    std::string file, before, after;
};

struct Row {
    const char* item;  // the item's German name
    std::vector<std::string> gone, kept;
    std::vector<Edited> edited = {};
    bool command = false;  // its lines start a program: simulated only
};

// LibreOffice's registrymodifications.xcu as the office suite writes it: one item a line.
const char kXcuHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
const char kXcuPicks[] =
    "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/"
    "ItemList/org.openoffice.Office.Histories:HistoryItem['file:///home/anna/Kuendigung.odt']\"><prop oor:name=\"Filter\" "
    "oor:op=\"fuse\"><value>writer8</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/"
    "ItemList/org.openoffice.Office.Histories:HistoryItem['file:///home/anna/Kuendigung.odt']\"><prop oor:name=\"Title\" "
    "oor:op=\"fuse\"><value>Kuendigung.odt</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/"
    "OrderList/org.openoffice.Office.Histories:HistoryOrder['0']\"><prop oor:name=\"HistoryItemRef\" oor:op=\"fuse\">"
    "<value>file:///home/anna/Kuendigung.odt</value></prop></item>\n";
const char kXcuTail[] =
    "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['Help']/"
    "OrderList/org.openoffice.Office.Histories:HistoryOrder['0']\"><prop oor:name=\"HistoryItemRef\" oor:op=\"fuse\">"
    "<value>vnd.sun.star.help://swriter/start</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Writer/Layout/Window\"><prop oor:name=\"Ruler\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

// VLC's interface settings as VLC 3 wrote them after playing one file.
const char kVlcBefore[] =
    "[General]\nfiledialog-path=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\x15\\x66ile:///home/anna/Musik)\n"
    "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\n\n[MainWindow]\nadv-controls=0\nplaylist-visible=false\n\n"
    "[OpenDialog]\nnetMRL=http://example.org/stream\n\n"
    "[RecentsMRL]\nlist=file:///home/anna/Musik/geheim.ogg\ntimes=0\n";
const char kVlcAfter[] =
    "[General]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\n\n[MainWindow]\nadv-controls=0\nplaylist-visible=false\n\n"
    "[OpenDialog]\n\n[RecentsMRL]\n";

const char kKateBefore[] =
    "[General]\nShow Full Path in Title=false\n\n[Recent Files]\nFile1=file:///home/anna/geheim.txt\n"
    "Name1=geheim.txt\n\n[MainWindow0]\nState=AAAA/wAAAAD9\n";
const char kKateAfter[] = "[General]\nShow Full Path in Title=false\n\n[Recent Files]\n\n[MainWindow0]\nState=AAAA/wAAAAD9\n";

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"Temporäre Dateien", {"$TMP/a.tmp", "$TMP/x/b.tmp"}, {"$TMP/notiz.txt", "$TMP/systemd-private-1/tmp/c.tmp"}},
        {"Miniaturansichten", {"~/.cache/thumbnails/normal/0f3a.png", "~/.cache/thumbnails/large/9c.png"},
         {"~/.cache/thumbnails/t.lock"}},
        {"User Assist Daten", {"~/.local/share/recently-used.xbel"}, {"~/.local/share/recently-used.xbel.bak"}},
        {"APT: Heruntergeladene Pakete", {}, {}, {}, true},
        {"Audacious: Zwischenspeicher", {"~/.cache/audacious/playlist-art/a.jpg"}, {"~/.config/audacious/config"}},
        {"Bash: Befehlsverlauf", {"~/.bash_history"}, {"~/.bashrc", "~/.profile"}},
        {"FileZilla: Zuletzt verbundene Server", {"~/.config/filezilla/recentservers.xml"},
         {"~/.config/filezilla/sitemanager.xml", "~/.config/filezilla/filezilla.xml"}},
        {"Fish: Befehlsverlauf", {"~/.local/share/fish/fish_history"},
         {"~/.config/fish/config.fish", "~/.config/fish/fish_variables"}},
        {"GIMP: Temporäre Dateien", {"~/.config/GIMP/2.10/tmp/gimpswap.4711"},
         {"~/.config/GIMP/2.10/gimprc", "~/.config/GIMP/2.10/sessionrc"}},
        {"GNOME: Befehlsverlauf (Alt+F2)", {}, {}, {}, true},
        {"GNOME: Häufig benutzte Programme", {"~/.local/share/gnome-shell/application_state"},
         {"~/.local/share/gnome-shell/extensions/a@b/metadata.json"}},
        {"gedit: Zuletzt geöffnete Dokumente", {"~/.local/share/gedit/gedit-metadata.xml"}, {"~/.config/gedit/accels"}},
        {"Gwenview: Zuletzt besuchte Ordner", {"~/.local/share/gwenview/recentfolders/1a2b"}, {"~/.config/gwenviewrc"}},
        {"HexChat: Protokolle",
         {"~/.config/hexchat/logs/Libera/#debian.log", "~/.config/hexchat/scrollback/Libera/#debian.txt"},
         {"~/.config/hexchat/hexchat.conf", "~/.config/hexchat/servlist.conf"}},
        {"Java: Zwischenspeicher", {"~/.java/deployment/cache/6.0/x.idx", "~/.cache/icedtea-web/cache/y"},
         {"~/.java/deployment/deployment.properties"}},
        {"Systemjournal: Ältere Einträge über 100 MB", {}, {}, {}, true},
        {"KDE: Zuletzt verwendete Dokumente", {"~/.local/share/RecentDocuments/brief.odt.desktop"},
         {"~/.config/kdeglobals"}},
        {"Kate: Zuletzt geöffnete Dokumente", {}, {}, {{"~/.config/katerc", kKateBefore, kKateAfter}}},
        {"less: Suchverlauf", {"~/.lesshst"}, {"~/.lesskey"}},
        {"LibreOffice: Zuletzt geöffnete Dokumente", {}, {"~/.config/libreoffice/4/user/config/standard.soc"},
         {{"~/.config/libreoffice/4/user/registrymodifications.xcu",
           std::string(kXcuHead) + kXcuPicks + kXcuTail, std::string(kXcuHead) + kXcuTail}}},
        {"LibreOffice: Sicherungskopien und temporäre Dateien",
         {"~/.config/libreoffice/4/user/backup/Kuendigung_0.odt", "~/.config/libreoffice/4/user/temp/lu1234.tmp"},
         {"~/.config/libreoffice/4/user/config/standard.soc"}},
        {"Midnight Commander: Verlauf", {"~/.local/share/mc/history", "~/.local/share/mc/filepos"},
         {"~/.config/mc/ini", "~/.config/mc/hotlist"}},
        {"mpv: Gemerkte Wiedergabepositionen",
         {"~/.config/mpv/watch_later/66939DC4E327BDBBBB8C71DA1D05A937", "~/.local/state/mpv/watch_later/0A1B"},
         {"~/.config/mpv/mpv.conf", "~/.config/mpv/scripts/a.lua"}},
        {"MySQL/MariaDB: Befehlsverlauf", {"~/.mysql_history", "~/.mariadb_history"}, {"~/.my.cnf"}},
        {"Nautilus: Verlauf", {"~/.nautilus/saved-session-ABC", "~/.nautilus/metafiles/file:%2F%2F%2Fhome.xml"},
         {"~/.config/gtk-3.0/bookmarks"}},
        {"npm: Zwischenspeicher", {"~/.npm/_cacache/index-v5/aa/bb"}, {"~/.npmrc"}},
        {"GNU Octave: Befehlsverlauf", {"~/.octave_hist", "~/.local/share/octave/history"}, {"~/.octaverc"}},
        {"Pidgin: Gesprächsprotokolle", {"~/.purple/logs/jabber/anna/bob/2024-01-01.html"},
         {"~/.purple/accounts.xml", "~/.purple/blist.xml"}},
        {"pip: Zwischenspeicher", {"~/.cache/pip/http/a/b/c"}, {"~/.local/lib/python3.11/site-packages/x.py"}},
        {"PostgreSQL: Befehlsverlauf", {"~/.psql_history"}, {"~/.pgpass", "~/.psqlrc"}},
        {"Python: Befehlsverlauf", {"~/.python_history"}, {"~/.pythonrc.py"}},
        {"Desktop: Ältere Liste zuletzt verwendeter Dateien", {"~/.recently-used", "~/.recently-used.xbel"}, {}},
        {"Reste: Sicherungskopien von Editoren (*~)", {"~/Dokumente/brief.txt~", "~/.config/app/app.conf~"},
         {"~/Dokumente/brief.txt", "~/.local/share/Trash/files/alt.txt~"}},
        {"Reste: Thumbs.db und .DS_Store", {"~/Bilder/Thumbs.db", "~/Bilder/.DS_Store"},
         {"~/Bilder/urlaub.jpg", "~/.local/share/Trash/files/Thumbs.db"}},
        {"Reste: Vim-Auslagerungsdateien beendeter Sitzungen", {"~/Dokumente/.brief.txt.swp"},
         {"~/Dokumente/brief.swp"}},
        {"Rhythmbox: Zwischenspeicher", {"~/.cache/rhythmbox/album-art/a.jpg"},
         {"~/.local/share/rhythmbox/rhythmdb.xml"}},
        {"SQLite: Befehlsverlauf", {"~/.sqlite_history"}, {"~/.sqliterc", "~/daten.db"}},
        {"Systemprotokolle: Rotierte ältere Dateien", {"$LOG/syslog.1", "$LOG/apt/history.log.2.gz"},
         {"$LOG/syslog", "$LOG/journal/0a/system.journal"}},
        {"Thunderbird: Zwischenspeicher", {"~/.cache/thunderbird/ab.default-esr/cache2/entries/0A1B"},
         {"~/.thunderbird/profiles.ini", "~/.thunderbird/ab.default-esr/prefs.js"}},
        {"Thunderbird: Cookies", {"~/.thunderbird/ab.default-esr/cookies.sqlite"},
         {"~/.thunderbird/ab.default-esr/Mail/Local Folders/Inbox", "~/.thunderbird/ab.default-esr/abook.sqlite"}},
        {"Thunderbird: Sitzungswiederherstellung", {"~/.thunderbird/ab.default-esr/session.json"},
         {"~/.thunderbird/ab.default-esr/prefs.js"}},
        {"Transmission: Verlauf", {"~/.config/transmission/stats.json"},
         {"~/.config/transmission/settings.json", "~/.config/transmission/torrents/a.torrent"}},
        {"VLC: Zuletzt gespielte Medien", {}, {"~/.config/vlc/vlcrc"},
         {{"~/.config/vlc/vlc-qt-interface.conf", kVlcBefore, kVlcAfter}}},
        {"VLC: Cover-Zwischenspeicher", {"~/.cache/vlc/art/artistalbum/a/b/art.jpg"}, {"~/.config/vlc/vlcrc"}},
        {"Vim: Verlauf und Marken (.viminfo)", {"~/.viminfo", "~/.local/state/vim/viminfo"},
         {"~/.vimrc", "~/.vim/pack/p/start/x/plugin/x.vim"}},
        {"Neovim: Verlauf und Marken (ShaDa)", {"~/.local/state/nvim/shada/main.shada"}, {"~/.config/nvim/init.lua"}},
        {"Vim: Auslagerungsdateien",
         {"~/.vim/swap/%home%anna%notiz.txt.swp", "~/.local/state/vim/swap/x.swo",
          "~/.local/state/nvim/swap/%home%anna%y.swp"},
         {"~/.vimrc"}},
        {"wget: HSTS-Liste", {"~/.wget-hsts"}, {"~/.wgetrc"}},
        {"Wine: Temporäre Dateien",
         {"~/.wine/drive_c/windows/temp/a.tmp", "~/.wine/drive_c/users/anna/Temp/b.tmp",
          "~/.wine/drive_c/users/anna/AppData/Local/Temp/c"},
         {"~/.wine/system.reg", "~/.wine/drive_c/Program Files/App/app.exe"}},
        {"X-Sitzung: Fehlerprotokoll", {"~/.xsession-errors", "~/.xsession-errors.old"}, {"~/.xsessionrc"}},
        {"Zsh: Befehlsverlauf", {"~/.zsh_history"}, {"~/.zshrc"}},
        {"Zwischenspeicher von Programmen",
         {"~/.cache/fontconfig/a-le64.cache-8", "~/.cache/mesa_shader_cache/index", "~/.cache/gstreamer-1.0/registry.bin",
          "~/.cache/tracker3/files/meta.db", "~/.cache/babl/babl-fishes"},
         {"~/.cache/keepme/data.bin"}},
    };
    return table;
}

// Every file of the home, the temporary folder and the system folders of the sandbox with its
// bytes and mode.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    const auto& s = Sandbox::current();
    for (const std::string& top : {s.home(), s.tmpDir(), s.root() + "/system"}) {
        std::error_code ec;
        if (!fs::exists(top, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            // The suite's own files (settings, logs) are no program's.
            if (it->path().string().find("/VXQuillmark") != std::string::npos) continue;
            out[it->path().string()] =
                std::to_string(st.st_mode) + ":" + (S_ISREG(st.st_mode) ? readFile(it->path().string()) : "");
        }
    }
    return out;
}

// Writes the traces and neighbours of every row; a file named by more rows gets one content.
void populate() {
    for (const Row& row : rows()) {
        for (const std::string& p : row.gone) put(at(p), "Spur von " + p);
        for (const std::string& p : row.kept) put(at(p), "bleibt: " + p);
        for (const Edited& e : row.edited) put(at(e.file), e.before);
    }
}

struct Catalog {
    RecordedEngine engine;
    std::map<QString, TPActionInfo> items;
    ~Catalog() {
        for (auto& [name, item] : items) vx::cleaning::DisposeActionInfo(item);
    }
    Catalog() {
        const QDir folder(q(shippedPluginFolder()));
        for (const QString& name : folder.entryList({QStringLiteral("*.sig")}, QDir::Files))
            vx::cleaning::ReadPluginSections(*engine, folder.filePath(name), [&](TPActionInfo item) {
                EXPECT_FALSE(items.count(item->ActionName)) << "twice: " << item->ActionName.toStdString();
                items[item->ActionName] = item;
                return true;
            });
    }
    TPActionInfo item(const char* name) const {
        const auto it = items.find(QString::fromUtf8(name));
        return it == items.end() ? nullptr : it->second;
    }
};

// Every shipped item says in German what it takes, has conditions, protection rules and a
// category of the tree, a unique id, and a row in this file's table.
TEST(PluginCatalog, EveryItemIsDescribedGuardedAndCovered) {
    Catalog c;
    const std::set<QString> categories = {"10000", "30000", "40000", "80000", "100000", "110000"};
    std::set<QString> ids, covered;
    for (const Row& row : rows()) covered.insert(QString::fromUtf8(row.item));
    ASSERT_GE(c.items.size(), 50u);
    for (const auto& [name, item] : c.items) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(name, QStringLiteral("Unbenannt"));
        EXPECT_GE(item->Hilfe.size(), 40) << "a sentence that says what goes and what stays";
        EXPECT_FALSE(item->lIndicators.isEmpty());
        EXPECT_FALSE(item->lActions.isEmpty());
        EXPECT_TRUE(categories.count(item->Parent.trimmed())) << item->Parent.toStdString();
        EXPECT_TRUE(ids.insert(item->UID).second) << item->UID.toStdString();
        EXPECT_TRUE(covered.count(name)) << "no row in the table";
        // Only an administrator's item may go without protection rules: it names no user file.
        if (!item->bAdminRequired) {
            EXPECT_FALSE(item->lProtectionList.isEmpty());
        }
    }
    for (const QString& name : covered) EXPECT_TRUE(c.item(name.toUtf8().constData())) << name.toStdString();
}

// "Simulieren" over a home full of traces changes no byte anywhere, and shows what a real run
// would take.
TEST(PluginCatalog, SimulatingEveryItemChangesNoByte) {
    populate();
    const auto before = snapshot();
    Catalog c;
    c.engine->SetReport(true);
    int attempts = 0;
    c.engine->Writes().SetObserver([&](vx::cleaning::TWriteKind, const QString&, bool) { ++attempts; });
    for (const auto& [name, item] : c.items) {
        SCOPED_TRACE(name.toStdString());
        c.engine.logs.clear();
        if (item->bAdminRequired && !vx::base::bIsAdmin()) continue;
        EXPECT_TRUE(c.engine->ParseActionItem(item, false)) << c.engine.errors.join('\n').toStdString();
        // A file line names each file it would take, a folder line its folder.
        const QString log = c.engine.logs.join('\n');
        const auto shown = [&](const QString& path) {
            if (log.contains(path)) return true;
            for (const QString& line : item->lActions) {
                const QStringList f = QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('|'));
                if (f.size() >= 3 && f[1].compare(QLatin1String("deletepath"), Qt::CaseInsensitive) == 0 &&
                    path.startsWith(f[2] + QLatin1Char('/')) && log.contains(f[2]))
                    return true;
            }
            return false;
        };
        for (const Row& row : rows()) {
            if (QString::fromUtf8(row.item) != name) continue;
            for (const std::string& p : row.gone) EXPECT_TRUE(shown(q(at(p)))) << "not shown: " << p;
        }
    }
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(snapshot() == before);
}

// Each item on its own over the full home: its traces are gone, its edited files hold exactly
// the other lines, and every other file keeps every byte.
class PluginCatalogItem : public ::testing::TestWithParam<size_t> {};

TEST_P(PluginCatalogItem, TakesItsTracesAndEveryOtherByteStays) {
    const Row& row = rows()[GetParam()];
    populate();
    auto expected = snapshot();
    for (const std::string& p : row.gone) {
        ASSERT_TRUE(expected.erase(at(p))) << p;
    }
    for (const Edited& e : row.edited) {
        const std::string path = at(e.file);
        expected[path] = expected[path].substr(0, expected[path].find(':') + 1) + e.after;
    }
    Catalog c;
    TPActionInfo item = c.item(row.item);
    ASSERT_TRUE(item);
    if (item->bAdminRequired && !vx::base::bIsAdmin()) GTEST_SKIP() << "an administrator's item";
    EXPECT_TRUE(c.engine->ParseActionItem(item, false)) << c.engine.errors.join('\n').toStdString();
    EXPECT_TRUE(c.engine.errors.isEmpty()) << c.engine.errors.join('\n').toStdString();
    const auto after = snapshot();
    for (const auto& [path, content] : expected) {
        const auto it = after.find(path);
        if (it == after.end())
            ADD_FAILURE() << "taken: " << path;
        else
            EXPECT_EQ(it->second, content) << path;
    }
    for (const auto& [path, content] : after)
        if (!expected.count(path)) ADD_FAILURE() << "still there: " << path;
}

std::vector<size_t> filesRows() {
    std::vector<size_t> out;
    for (size_t i = 0; i < rows().size(); ++i)
        if (!rows()[i].command) out.push_back(i);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PluginCatalogItem, ::testing::ValuesIn(filesRows()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char ch : std::string(rows()[info.param].item))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name + "_" + std::to_string(info.param);
                         });

// The plug-ins page of a fresh account lists only what applies there; a program used later is
// offered at the next start; an administrator's item is shown greyed to a user and can be ticked
// by an administrator.
TEST(PluginCatalog, AFreshAccountIsOfferedOnlyWhatItsProgramsLeft) {
    for (const fs::directory_entry& entry : fs::directory_iterator(shippedPluginFolder()))
        writePluginFile(q(entry.path().filename().string()),
                        QString::fromLatin1(QByteArray::fromStdString(readFile(entry.path().string()))), true);
    const auto shown = [](bool admin) {
        RecordedEngine engine;
        vx::cleaning::TPluginTree tree;
        vx::cleaning::TPluginTreeLoader loader(tree, *engine);
        loader.FPlugInPath = pluginFolder();
        loader.ActivePluginsFile = dataFolder() + QStringLiteral("ActivePlugins.lst");
        loader.IsAdmin = admin;
        loader.LoadPlugins(QString());
        std::map<QString, bool> leaves;  // caption -> locked
        tree.ForEach([&](vx::cleaning::TPluginNode& n) {
            if (!n.HasChildren() && n.Data.IsAction) leaves[n.Caption] = n.Locked;
        });
        return leaves;
    };
    const auto& s = Sandbox::current();
    // The sandbox's home is empty but for its folders; the temporary folder always exists.
    std::set<QString> fresh;
    for (const auto& [caption, locked] : shown(false)) fresh.insert(caption);
    std::set<QString> expected = {"Temporäre Dateien", "Reste: Sicherungskopien von Editoren (*~)",
                                  "Reste: Thumbs.db und .DS_Store",
                                  "Reste: Vim-Auslagerungsdateien beendeter Sitzungen"};
    if (::access("/usr/bin/apt-get", F_OK) == 0) expected.insert(QStringLiteral("APT: Heruntergeladene Pakete"));
    EXPECT_EQ(fresh, expected);

    put(s.home() + "/.bash_history", "ls\n");
    put(s.configHome() + "/vlc/vlc-qt-interface.conf", kVlcBefore);
    put(s.root() + "/system/var/log/syslog.1", "alt\n");
    const auto later = shown(false);
    EXPECT_TRUE(later.count(QStringLiteral("Bash: Befehlsverlauf")));
    EXPECT_TRUE(later.count(QStringLiteral("VLC: Zuletzt gespielte Medien")));
    ASSERT_TRUE(later.count(QStringLiteral("Systemprotokolle: Rotierte ältere Dateien")));
    EXPECT_TRUE(later.at(QStringLiteral("Systemprotokolle: Rotierte ältere Dateien"))) << "greyed for a user";
    EXPECT_FALSE(later.at(QStringLiteral("Bash: Befehlsverlauf")));
    EXPECT_FALSE(shown(true).at(QStringLiteral("Systemprotokolle: Rotierte ältere Dateien")));

    // Neither "alle" nor a click ticks what the user cannot run; its category counts as complete
    // with all the rest ticked.
    RecordedEngine engine;
    vx::cleaning::TPluginTree tree;
    vx::cleaning::TPluginTreeLoader loader(tree, *engine);
    loader.FPlugInPath = pluginFolder();
    loader.ActivePluginsFile = dataFolder() + QStringLiteral("ActivePlugins.lst");
    loader.LoadPlugins(QString());
    vx::cleaning::TPluginNode* logs = nullptr;
    tree.ForEach([&](vx::cleaning::TPluginNode& n) {
        if (n.Caption == QStringLiteral("Systemprotokolle: Rotierte ältere Dateien")) logs = &n;
    });
    ASSERT_TRUE(logs && logs->Parent);
    tree.SetAllTreeNodesState(true);
    EXPECT_EQ(logs->StateIndex, vx::cleaning::StateUnchecked);
    EXPECT_EQ(logs->Parent->StateIndex, vx::cleaning::StateChecked);
    tree.ClickState(logs);
    tree.SetState(logs, vx::cleaning::StateChecked);
    EXPECT_EQ(logs->StateIndex, vx::cleaning::StateUnchecked);
    EXPECT_FALSE(tree.flags(tree.IndexOf(logs)) & Qt::ItemIsEnabled) << "drawn greyed";
}


// On the page a user sees the administrator's item greyed, with the reason as its tip, and a click
// on its box ticks nothing; an administrator ticks it with the same click.
TEST(PluginCatalog, TheUserClicksAnAdministratorsItemInVain) {
    for (const fs::directory_entry& entry : fs::directory_iterator(shippedPluginFolder()))
        writePluginFile(q(entry.path().filename().string()),
                        QString::fromLatin1(QByteArray::fromStdString(readFile(entry.path().string()))), true);
    put(Sandbox::current().root() + "/system/var/log/syslog.1", "alt\n");
    const QString logs = QStringLiteral("Systemprotokolle: Rotierte ältere Dateien");
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        PluginsStandIn frame;
        frame.admin = admin;
        RecordedEngine engine;
        vx::app::TPluginsPage page(frame, frame, *engine);
        page.FPlugInPath = pluginFolder();
        page.FDataFolder = dataFolder();
        page.resize(900, 600);
        page.show();
        ASSERT_TRUE(page.PluginsLoaded());
        page.tvPlugins->expandAll();
        QCoreApplication::processEvents();
        vx::cleaning::TPluginNode* node = nullptr;
        page.Tree().ForEach([&](vx::cleaning::TPluginNode& n) {
            if (n.Caption == logs) node = &n;
        });
        ASSERT_TRUE(node);
        const QModelIndex at = page.Tree().IndexOf(node);
        EXPECT_EQ(at.data(Qt::ToolTipRole).toString().isEmpty(), admin);
        page.tvPlugins->scrollTo(at);
        QTest::mouseClick(page.tvPlugins->viewport(), Qt::LeftButton, {},
                          page.tvPlugins->StateImageRect(at).center());
        EXPECT_EQ(node->StateIndex, admin ? vx::cleaning::StateChecked : vx::cleaning::StateUnchecked);
    }
}

}  // namespace
}  // namespace vxtest
