// The swap wipe the shutdown unit runs, on a swap file of a loop-mounted volume; and the unit
// that is installed with the option.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include "app/swap_clearing.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) return -1;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(SwapClearing, TheAreaIsOverwrittenAndKeepsItsUuidAndLabel) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a volume image needs root";
    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 48ull << 20);
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const QString swap = QString::fromStdString(volume.mountPoint()) + "/swapfile";
    {
        QFile file(swap);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16 << 20, '\0'));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString uuid = "1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b";
    ASSERT_EQ(runTool("mkswap", {"-U", uuid, "-L", "vxswap", swap}), 0);
    {
        // What was paged out: a marker in the middle of the area.
        QFile file(swap);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(8 << 20);
        file.write("SECRET-PAGE-MARKER");
    }
    ASSERT_TRUE(vxtest::fileContains(swap.toStdString(), "SECRET-PAGE-MARKER"));

    QString error;
    ASSERT_TRUE(WipeSwapArea(swap, &error)) << error.toStdString();
    EXPECT_FALSE(vxtest::fileContains(swap.toStdString(), "SECRET-PAGE-MARKER"));
    TSwapIdentity identity;
    ASSERT_TRUE(ReadSwapIdentity(swap, identity));
    EXPECT_EQ(identity.Uuid, uuid);
    EXPECT_EQ(identity.Label, "vxswap");

    QString output;
    if (runTool("swapon", {swap}, &output) != 0) {
        if (output.contains("Operation not permitted")) GTEST_SKIP() << "swapon is not permitted here";
        FAIL() << "swapon refused the remade area: " << output.toStdString();
    }
    EXPECT_EQ(runTool("swapoff", {swap}), 0);
}

TEST(SwapClearing, NotASwapAreaIsLeftAlone) {
    const QString path = QString::fromStdString(vxtest::Sandbox::current().home()) + "/plain";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    QString error;
    EXPECT_FALSE(WipeSwapArea(path, &error));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(8192, 'x'));
}

TEST(SwapClearing, TheUnitRunsOnlyAProgramThatRootAloneCanChange) {
    const QString units = QString::fromStdString(vxtest::Sandbox::current().home()) + "/units";
    QDir().mkpath(units);
    vxtest::ScopedEnv env("VELLUMTREX_SYSTEMD_DIR", units.toStdString());
    const QString unit = units + "/" + ClearSwapUnitName;

    // A program in the user's own space could be swapped for anything: no unit.
    const QString userProgram = QString::fromStdString(vxtest::Sandbox::current().home()) + "/Quillmark";
    QFile(userProgram).open(QIODevice::WriteOnly);
    QFile::setPermissions(userProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::WriteOther);
    EXPECT_FALSE(SetClearPageFileAtShutdown(true, userProgram));
    EXPECT_FALSE(QFileInfo::exists(unit));

    if (::geteuid() != 0) GTEST_SKIP() << "the machine's value needs root";
    // /bin/true stands for a program root installed.
    ASSERT_TRUE(SetClearPageFileAtShutdown(true, "/bin/true"));
    EXPECT_TRUE(ReadClearPageFileAtShutdown());
    QFile text(unit);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("ExecStop=\"/bin/true\" --clear-swap"));
    ASSERT_TRUE(SetClearPageFileAtShutdown(false, "/bin/true"));
    EXPECT_FALSE(ReadClearPageFileAtShutdown());
    EXPECT_FALSE(QFileInfo::exists(unit));
}
