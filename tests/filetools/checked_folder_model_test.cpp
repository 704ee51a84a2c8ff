// The duplicate finder's folder tree: marks that cover a folder with its contents, the third state
// for a folder checked in part, no link shown, and mount points shown only when the volume is.
#include "filetools/checked_folder_model.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

class CheckedFolderModelTest : public ::testing::Test {
  protected:
    std::string root = vxtest::Sandbox::current().makeDir("tree");
    QString q(const std::string& rel) const {
        return QString::fromStdString(root + (rel.empty() ? "" : "/" + rel));
    }
    TCheckedFolderModel model;
    void SetUp() override {
        for (const char* dir : {"a/x/deep", "a/y", "b", ".hidden"})
            vxtest::Sandbox::current().makeDir("tree/" + std::string(dir));
        vxtest::Sandbox::current().writeFile("tree/file.txt", "not a folder");
        ASSERT_EQ(symlink((root + "/a").c_str(), (root + "/link").c_str()), 0);
        model.SetRoots({q("") + "/"});
    }
    QStringList childNames(const QModelIndex& parent) {
        if (model.canFetchMore(parent)) model.fetchMore(parent);
        QStringList names;
        for (int i = 0; i < model.rowCount(parent); ++i)
            names << model.index(i, 0, parent).data().toString();
        return names;
    }
    Qt::CheckState state(const std::string& rel) {
        return Qt::CheckState(model.IndexOfFolder(q(rel)).data(Qt::CheckStateRole).toInt());
    }
};

TEST_F(CheckedFolderModelTest, ListsFoldersOnlyWithoutLinksOrHiddenOnes) {
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.Roots(), QStringList{q("")});
    EXPECT_EQ(childNames(model.index(0, 0)), (QStringList{"a", "b"}));
    EXPECT_FALSE(model.IndexOfFolder(q("link")).isValid());
    EXPECT_TRUE(model.IndexOfFolder(q("a/x/deep")).isValid());
}

TEST_F(CheckedFolderModelTest,
       MarksCoverTheSubtreeAndPartlyCheckedFoldersGiveTheirCheckedChildren) {
    int changes = 0;
    QObject::connect(&model, &TCheckedFolderModel::CheckedFoldersChanged, [&] { ++changes; });
    EXPECT_FALSE(model.HasCheckedFolders());
    ASSERT_TRUE(model.SetChecked(q("a"), true));
    EXPECT_EQ(model.CheckedFolders(), QStringList{q("a")});
    EXPECT_EQ(state(""), Qt::PartiallyChecked);
    // Folders loaded later take the mark of their parent.
    EXPECT_EQ(state("a/x/deep"), Qt::Checked);

    ASSERT_TRUE(model.SetChecked(q("a/x"), false));
    EXPECT_EQ(state("a"), Qt::PartiallyChecked);
    EXPECT_EQ(state("a/x/deep"), Qt::Unchecked);
    EXPECT_EQ(model.CheckedFolders(), QStringList{q("a/y")});

    ASSERT_TRUE(model.SetChecked(q("a/x"), true));
    EXPECT_EQ(model.CheckedFolders(), QStringList{q("a")});
    ASSERT_TRUE(model.SetChecked(q("b"), true));
    EXPECT_EQ(model.CheckedFolders(),
              QStringList{q("")});  // every subfolder checked: the whole tree

    ASSERT_TRUE(model.SetChecked(q(""), false));
    EXPECT_FALSE(model.HasCheckedFolders());
    EXPECT_EQ(state("a/y"), Qt::Unchecked);
    EXPECT_FALSE(model.SetChecked(q("link"), true));
    EXPECT_EQ(changes, 5);
}

TEST_F(CheckedFolderModelTest, MountPointsAreShownOnlyWhenTheirVolumeIs) {
    VX_SKIP_UNLESS_MOUNT();
    const std::string point = vxtest::Sandbox::current().makeDir("tree/b/volume");
    ASSERT_EQ(mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m"), 0);
    EXPECT_EQ(childNames(model.IndexOfFolder(q("b"))),
              QStringList{"volume"});  // a ready local volume

    QStringList asked;
    TCheckedFolderModel hiding;
    hiding.ShowMountPoint = [&](const QString& mountPoint) {
        asked << mountPoint;
        return false;
    };
    hiding.SetRoots({q("")});
    EXPECT_FALSE(hiding.IndexOfFolder(q("b/volume")).isValid());
    EXPECT_EQ(asked, QStringList{q("b/volume")});
    umount2(point.c_str(), MNT_DETACH);
}

}  // namespace
