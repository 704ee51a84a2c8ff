// Root's main window working for a user: every file it leaves in that user's data folder is the
// user's, whichever page wrote it, so the user's own runs read and rewrite them all.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "cleaning/plugins_page.h"
#include "frame_api/page_table.h"
#include "frame_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

class ElevatedDataFolder : public FrameTest {};

TEST_F(ElevatedDataFolder, EveryFileRootLeavesInTheUsersDataFolderIsTheUsers) {
    VX_SKIP_UNLESS_ROOT();
    constexpr uid_t user = 4244;
    const auto& box = vxtest::Sandbox::current();
    // The shipped plug-ins beside the program, so that the plug-in list is written.
    const QString plugins = QFileInfo(programFile).absolutePath() + QStringLiteral("/Plugins/");
    ASSERT_TRUE(QDir().mkpath(plugins));
    const QDir shipped(qEnvironmentVariable("VX_SOURCE_DIR") +
                       QStringLiteral("/resources/Plugins"));
    ASSERT_GE(shipped.entryList({QStringLiteral("*.sig")}, QDir::Files).size(), 4)
        << "VX_SOURCE_DIR names the sources";
    for (const QString& name : shipped.entryList({QStringLiteral("*.sig")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), plugins + name)) << name.toStdString();
    start({"-HIDE"})->SaveSettings();  // the user's own run before: the setup wizard stays away
    const QString data = QString::fromStdString(box.dataHome()) + "/VXQuillmark";
    for (QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), user, user), 0);
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), user, user), 0);
    ASSERT_FALSE(QFileInfo::exists(data + "/ActivePlugins.lst"));
    {
        vxtest::ScopedEnv invoker("VELLUMTREX_INVOKING_UID", std::to_string(user));
        auto frame = start();
        frame->aopPlugins->EnsurePluginsLoaded();
        for (int page : {pgHome, pgPlugins, pgOnlineTraces, pgExplorer, pgHome})
            frame->GotoPage(page, false, false);
        waitFor([] { return false; }, 500);
        frame.reset();
    }
    QStringList roots;
    for (QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (st.st_uid != user) roots << path.mid(data.size());
    }
    EXPECT_TRUE(roots.isEmpty()) << roots.join(QLatin1Char(' ')).toStdString();
    // The plug-in list is new to this run: its writer made the file rather than keeping one.
    for (const char* name : {"/ActivePlugins.lst", "/Rirozere.ini"})
        EXPECT_TRUE(QFileInfo::exists(data + QString::fromUtf8(name))) << name;
}

}  // namespace
