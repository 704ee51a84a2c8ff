// Which plug-in files the tree loads: only those the program's plug-in folder holds as files
// nobody else can write, whatever the list of loaded plug-ins in the user's data folder names.
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "cleaning/plugin_admission.h"
#include "cleaning/plugin_loader.h"
#include "cleaning/tree_profile.h"
#include "tests/cleaning/plugins_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

QString plugin(const QString& name) {
    return QStringLiteral("[1]\nName=%1\nParent=10000\nAutoActivate=1\nAction1=wait|1\n").arg(name);
}

}  // namespace

// Root restarted for a user reads that user's ActivePlugins.lst: a line naming a plug-in the user
// wrote elsewhere, a link the user planted, and files in the folder that others can write or own
// never reach the tree.
TEST(PluginAdmission, OnlyTheProgramsOwnPluginFilesLoad) {
    VX_SKIP_UNLESS_ROOT();
    ScopedEnv invoker("PKEXEC_UID", std::to_string(kNobody));
    const QString own = writePluginFile(QStringLiteral("own.sig"), plugin(QStringLiteral("Eigenes")));
    const QString elsewhere = q(Sandbox::current().writeFile("user/evil.sig", plugin("Fremd").toStdString()));
    ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), kNobody, kNobody), 0);
    const QString linked = pluginFolder() + QStringLiteral("link.sig");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()), 0);
    const QString loose = writePluginFile(QStringLiteral("loose.sig"), plugin(QStringLiteral("Offen")));
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0664), 0);
    const QString theirs = writePluginFile(QStringLiteral("theirs.sig"), plugin(QStringLiteral("Anderer")));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kNobody, kNobody), 0);
    const QString listFile = dataFolder() + QStringLiteral("ActivePlugins.lst");
    {
        QFile list(listFile);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        for (const QString& file : {own, elsewhere, linked, loose, theirs, pluginFolder() + "../user/evil.sig"})
            list.write((file + QStringLiteral("\r\n")).toUtf8());
    }

    RecordedEngine engine;
    TPluginTree tree;
    TPluginTreeLoader loader(tree, *engine);
    loader.FPlugInPath = pluginFolder();
    loader.ActivePluginsFile = listFile;
    loader.LoadPlugins(QString());
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("System\\Eigenes")));
    for (const char* name : {"Fremd", "Offen", "Anderer"})
        EXPECT_FALSE(nodeAt(tree, QStringLiteral("System\\") + QString::fromUtf8(name))) << name;

    // A folder others may write gives up nothing, not even a file of root's.
    ASSERT_EQ(::chmod(QFile::encodeName(pluginFolder()).constData(), 0777), 0);
    EXPECT_FALSE(IsOwnPluginFile(pluginFolder(), own));
    ASSERT_EQ(::chmod(QFile::encodeName(pluginFolder()).constData(), 0755), 0);
    EXPECT_TRUE(IsOwnPluginFile(pluginFolder(), own));
    EXPECT_FALSE(IsOwnPluginFile(pluginFolder(), pluginFolder()));
}

// Root restarted for a user writes the list of loaded plug-ins and the selection into the user's
// data folder: both are the user's, whose own runs rewrite them.
TEST(PluginAdmission, WhatRootWritesIntoTheUsersDataFolderIsTheUsers) {
    VX_SKIP_UNLESS_ROOT();
    writePluginFile(QStringLiteral("own.sig"), plugin(QStringLiteral("Eigenes")));
    const QString data = dataFolder();
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), kNobody, kNobody), 0);
    ScopedEnv invoker("PKEXEC_UID", std::to_string(kNobody));
    RecordedEngine engine;
    TPluginTree tree;
    TPluginTreeLoader loader(tree, *engine);
    loader.FPlugInPath = pluginFolder();
    loader.ActivePluginsFile = data + QStringLiteral("ActivePlugins.lst");
    loader.LoadPlugins(QString());
    SaveTreeProfile(tree, data + QStringLiteral("PluginStatus.plg"), QStringLiteral("Status"));
    for (const char* name : {"ActivePlugins.lst", "PluginStatus.plg"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data + QString::fromUtf8(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, kNobody) << name;
    }
}

}  // namespace vxtest
