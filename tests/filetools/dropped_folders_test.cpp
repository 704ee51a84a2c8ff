// Dropped folders go only where the shredding emptied them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "filetools/dropped_folders.h"
#include "tests/support/sandbox.h"

using vx::filetools::RemoveEmptiedFolders;

TEST(DroppedFolders, OnlyEmptiedTreesGo) {
    const auto& box = vxtest::Sandbox::current();
    const std::string base = box.makeDir("drop");
    // An emptied tree of folders, one that still holds an unshredded file deep down, and one
    // that holds only a link (whose target must stay untouched).
    for (const char* d : {"/leer", "/leer/a", "/leer/a/b", "/leer/c", "/voll", "/voll/x", "/voll/leer",
                          "/link", "/ziel"})
        ASSERT_EQ(mkdir((base + d).c_str(), 0755), 0) << d;
    box.writeFile(base + "/voll/x/rest.txt", "nicht geschreddert");
    box.writeFile(base + "/ziel/daten.txt", "bleibt");
    ASSERT_EQ(symlink((base + "/ziel").c_str(), (base + "/link/zu").c_str()), 0);

    const QString b = QString::fromStdString(base);
    const QStringList stayed =
        RemoveEmptiedFolders({b + "/leer/", b + "/voll", b + "/link", b + "/gibtsnicht"});
    EXPECT_EQ(stayed, QStringList({b + "/voll", b + "/link"}));
    EXPECT_FALSE(QDir(b + "/leer").exists());
    EXPECT_TRUE(QFile::exists(b + "/voll/x/rest.txt"));
    // An empty folder beside the kept file went; the folders above the file stay.
    EXPECT_FALSE(QDir(b + "/voll/leer").exists());
    EXPECT_TRUE(QDir(b + "/voll/x").exists());
    EXPECT_EQ(vxtest::readFile(base + "/ziel/daten.txt"), "bleibt");
}

TEST(DroppedFolders, AFolderReachedThroughALinkIsNotTouched) {
    const auto& box = vxtest::Sandbox::current();
    const std::string base = box.makeDir("droplink");
    ASSERT_EQ(mkdir((base + "/echt").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((base + "/echt/leer").c_str(), 0755), 0);
    ASSERT_EQ(symlink((base + "/echt").c_str(), (base + "/weg").c_str()), 0);
    const QString via = QString::fromStdString(base + "/weg/leer");
    EXPECT_EQ(RemoveEmptiedFolders({via}), QStringList({via}));
    EXPECT_TRUE(QDir(QString::fromStdString(base + "/echt/leer")).exists());
}
