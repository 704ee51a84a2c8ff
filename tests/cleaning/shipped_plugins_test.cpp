// The plug-ins shipped in resources/Plugins: they load, every item has conditions and protection
// rules, and a real run over a test home removes exactly the traces they name.
#include "tests/cleaning/cleaning_fixture.h"

#include <sys/stat.h>

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using vx::cleaning::TPActionInfo;

std::string put(const std::string& path, const std::string& text = "trace") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
}

bool present(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(ShippedPlugins, LoadAndRemoveExactlyTheirTraces) {
    const auto& s = Sandbox::current();
    // The traces.
    const std::vector<std::string> traces = {
        put(s.tmpDir() + "/a.tmp"),
        put(s.tmpDir() + "/app/deep/b.tmp"),
        put(s.cacheHome() + "/thumbnails/normal/0f3a.png"),
        put(s.cacheHome() + "/thumbnails/large/9c1b.png"),
        put(s.cacheHome() + "/thumbnails/fail/gnome-thumbnail-factory/77aa.png"),
        put(s.dataHome() + "/recently-used.xbel", "<xbel/>"),
    };
    // What stays: other files, the system's folders in the temporary folder, the suite's data.
    const std::vector<std::string> kept = {
        put(s.tmpDir() + "/notes.txt"),
        put(s.tmpDir() + "/systemd-private-1234-colord.service-x/tmp/c.tmp"),
        put(s.tmpDir() + "/.X11-unix/X0.tmp"),
        put(s.cacheHome() + "/thumbnails/t.lock"),
        put(s.cacheHome() + "/other/keep.png"),
        put(s.dataHome() + "/recently-used.xbel.bak"),
        put(s.dataHome() + "/VXQuillmark/Rirozere.ini"),
    };

    RecordedEngine e;
    int items = 0, catalogs = 0;
    QStringList names;
    const QDir folder(q(shippedPluginFolder()));
    // The desktop's own three; the programs' plug-ins have their table in plugin_catalog_test.
    const QStringList files = {QStringLiteral("Linux.kat"), QStringLiteral("TempDateien.sig"),
                               QStringLiteral("Miniaturansichten.sig"), QStringLiteral("UserAssist.sig")};
    for (const QString& name : files) {
        const int taken = vx::cleaning::ReadPluginSections(*e, folder.filePath(name), [&](TPActionInfo item) {
            if (item->Katalog) {
                ++catalogs;
                // A shipped category is ticked with a click: the ids that only warn are not ours.
                EXPECT_NE(item->Parent.trimmed(), QStringLiteral("50000")) << item->ActionName.toStdString();
                EXPECT_NE(item->Parent.trimmed(), QStringLiteral("90000")) << item->ActionName.toStdString();
            } else {
                ++items;
                names << item->ActionName;
                EXPECT_FALSE(item->lIndicators.isEmpty()) << item->ActionName.toStdString();
                EXPECT_FALSE(item->lProtectionList.isEmpty()) << item->ActionName.toStdString();
                EXPECT_FALSE(item->lActions.isEmpty()) << item->ActionName.toStdString();
                EXPECT_TRUE(e->ParseActionItem(item, false)) << e.errors.join('\n').toStdString();
            }
            vx::cleaning::DisposeActionInfo(item);
            return true;
        });
        EXPECT_GE(taken, 1) << name.toStdString();
    }
    EXPECT_EQ(catalogs, 1);
    EXPECT_EQ(items, 3);
    EXPECT_TRUE(names.contains(QStringLiteral("User Assist Daten")));
    EXPECT_TRUE(names.contains(QStringLiteral("Temporäre Dateien")));
    for (const std::string& path : traces) EXPECT_FALSE(present(path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(present(path)) << path;
    EXPECT_TRUE(present(s.cacheHome() + "/thumbnails"));
}

}  // namespace
}  // namespace vxtest
