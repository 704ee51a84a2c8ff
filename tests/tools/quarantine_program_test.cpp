// Quarantine as a process: "/s" needs no display and deletes only the sessions past the age of
// the settings; an elevated start is refused.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/quarantine_store.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

std::string quarantineRoot() {
    return vxtest::Sandbox::current().dataHome() + "/VXQuillmark/DFQuarantine";
}

std::string sessionOf(const QDateTime& time) {
    const std::string folder =
        quarantineRoot() + "/" + vx::base::QuarantineSessionName(time).toStdString();
    fs::create_directories(folder);
    std::ofstream(folder + "/0.bin") << "copy";
    return folder;
}

}  // namespace

TEST(QuarantineProgram, HeadlessCleanUpDeletesOnlyTheOldSession) {
    fs::create_directories(quarantineRoot());
    std::ofstream(vxtest::Sandbox::current().dataHome() + "/VXQuillmark/Rirozere.ini")
        << "[DuplicateFinder]\nCleanQuarantine=30\n";
    const QDateTime now = QDateTime::currentDateTime();
    const std::string old = sessionOf(now.addDays(-40));
    const std::string recent = sessionOf(now.addDays(-2));
    vxtest::ScopedEnv noDisplay("DISPLAY", nullptr);
    vxtest::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    vxtest::ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
    const auto result = vxtest::runCommand({VX_QUARANTINE, "/S"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
}

TEST(QuarantineProgram, AnElevatedStartIsRefused) {
    VX_SKIP_UNLESS_ROOT();
    const std::string recent = sessionOf(QDateTime::currentDateTime().addDays(-90));
    std::ofstream(vxtest::Sandbox::current().dataHome() + "/VXQuillmark/Rirozere.ini")
        << "[DuplicateFinder]\nCleanQuarantine=1\n";
    vxtest::ScopedEnv invoking("PKEXEC_UID", "65534");
    const auto result = vxtest::runCommand({VX_QUARANTINE, "-s"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(fs::exists(recent));
}

TEST(QuarantineProgram, RootRefusesAUsersDataWithoutBeingToldOfTheUser) {
    VX_SKIP_UNLESS_ROOT();
    // Root reached through plain su: no PKEXEC_UID or SUDO_UID, the user's XDG folders kept.
    const std::string recent = sessionOf(QDateTime::currentDateTime().addDays(-90));
    const std::string data = vxtest::Sandbox::current().dataHome() + "/VXQuillmark";
    std::ofstream(data + "/Rirozere.ini") << "[DuplicateFinder]\nCleanQuarantine=1\n";
    vxtest::ScopedEnv noPkexec("PKEXEC_UID", nullptr);
    vxtest::ScopedEnv noSudo("SUDO_UID", nullptr);
    for (const std::string& path : {data, data + "/Rirozere.ini", quarantineRoot()}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        const auto result = vxtest::runCommand({VX_QUARANTINE, "-s"});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(fs::exists(recent));
        ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    }
    // Root's own data is root's to clean.
    const auto result = vxtest::runCommand({VX_QUARANTINE, "-s"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(fs::exists(recent));
}
