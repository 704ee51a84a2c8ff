// The repair of what the checks find in Linux's own files: an entry goes out of its list with every
// other byte kept and one copy of the list in the Trash per run, links and folders go to the
// Trash, a package's leftover settings go through the package manager after its settings files
// went to the Trash, and a package's own file or another user's is never touched.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_info.h"
#include "regscan/linux_entries.h"
#include "regscan/repair_run.h"
#include "tests/regscan/regscan_support.h"
#include "tests/support/sandbox.h"

using namespace vx::regscan;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void plant(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class RepairLinux : public ::testing::Test {
protected:
    TScanTexts texts;
    regscantest::NullDisplay display;
    std::atomic<bool> terminated{false};
    TScanSession session{texts, display, terminated};
    TRegBackup backup;
    QStringList log;
    const QString home = q(vxtest::Sandbox::current().home());
    const QString trash = q(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/Trash");
    const QString system = q(vxtest::Sandbox::current().root()) + QStringLiteral("/system");

    void TearDown() override { vx::platform::setAdministratorForTesting(std::nullopt); }

    void finding(const QString& file, const char* section, const QString& key, int category) {
        int errors = 0;
        session.AddScanResult(texts.Caption(category), 0, file, QLatin1String(section), key, QStringLiteral("detail"),
                              key.isEmpty() ? dtFile : dtValue, QStringLiteral("Grund"), texts["strHigh"], errors, category,
                              false);
        const int row = session.gridSummary.GetFreeGridRow(0);
        session.SetSummaryRow(texts.Caption(category) + QStringLiteral(" = 9"), category, row, 2, 9);
    }
    TRepairRun run() {
        TRepairHooks hooks;
        hooks.Log = [this](const QString& m, int, const QString& d, int k) {
            log << QString::number(k) + ":" + m + (d.isEmpty() ? "" : " / " + d);
        };
        return TRepairRun(session, backup, hooks);
    }
    // What the rows still hold, by file and entry.
    QStringList rowsLeft() const {
        QStringList out;
        for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
            if (const TScannedItemData* d = session.gridScanResult.Item(r)) out << d->sCompletePath + "|" + d->sValueName;
        out.sort();
        return out;
    }
    QStringList trashed() const { return QDir(trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot); }
};

}  // namespace

TEST_F(RepairLinux, EntriesLeaveTheirListsByteForByteWithOneCopyPerListInTheTrash) {
    vx::platform::setAdministratorForTesting(true);
    const QString libs = system + QStringLiteral("/etc/ld.so.conf.d/vx.conf");
    const QByteArray libsText = "# Bibliotheken von vx\r\n/opt/vx-gone/lib\r\n/usr/lib\r\n  /opt/vx-gone/lib64  \r\n";
    plant(libs, libsText);
    ::chmod(QFile::encodeName(libs).constData(), 0640);
    const QString fonts = q(vxtest::Sandbox::current().configHome()) + QStringLiteral("/fontconfig/fonts.conf");
    const QByteArray fontsText = "<?xml version='1.0'?>\n<fontconfig>\n\t<dir>~/gone-a</dir>\n  <dir prefix=\"xdg\">fonts</dir>"
                                 "<dir>/gone-b</dir>\n</fontconfig>";
    plant(fonts, fontsText);
    const QString recent = q(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/recently-used.xbel");
    const QByteArray recentText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
        "  <bookmark href=\"file:///tmp/gone%20a\" added=\"2024-01-01T00:00:00Z\">\n    <info/>\n  </bookmark>\n"
        "  <bookmark href='file:///home/x/kept' added=\"2024-01-02T00:00:00Z\"/>\n"
        "  <bookmark   added=\"2024-01-03T00:00:00Z\" href=\"file:///tmp/b&amp;c\"><info/></bookmark>\n"
        "</xbel>\n";
    plant(recent, recentText);
    finding(libs, kSectionLdConf, QStringLiteral("/opt/vx-gone/lib"), catSharedDLLs);
    finding(libs, kSectionLdConf, QStringLiteral("/opt/vx-gone/lib64"), catSharedDLLs);
    finding(fonts, kSectionFontconfig, QStringLiteral("~/gone-a"), catWindowsFonts);
    finding(fonts, kSectionFontconfig, QStringLiteral("/gone-b"), catWindowsFonts);
    finding(recent, "", QStringLiteral("file:///tmp/gone%20a"), catMostRecentlyUsed);
    finding(recent, "", QStringLiteral("file:///tmp/b&c"), catMostRecentlyUsed);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(true));
    EXPECT_EQ(r.Repaired, 6) << log.join('\n').toStdString();
    EXPECT_EQ(readAll(libs), "# Bibliotheken von vx\r\n/usr/lib\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(libs).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the list keeps its mode";
    EXPECT_EQ(readAll(fonts), "<?xml version='1.0'?>\n<fontconfig>\n  <dir prefix=\"xdg\">fonts</dir>\n</fontconfig>");
    EXPECT_EQ(readAll(recent), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n      "
                               "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
                               "  <bookmark href='file:///home/x/kept' added=\"2024-01-02T00:00:00Z\"/>\n</xbel>\n");
    // One copy of each list as it was before the run, never one per entry.
    EXPECT_EQ(trashed(), (QStringList{QStringLiteral("fonts.conf"), QStringLiteral("recently-used.xbel"), QStringLiteral("vx.conf")}));
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/vx.conf")), libsText);
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/fonts.conf")), fontsText);
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/recently-used.xbel")), recentText);
}

TEST_F(RepairLinux, LinksFoldersAndLeftoverPackagesGoAndAPackagesOrAnotherUsersFileStays) {
    vx::platform::setAdministratorForTesting(true);
    const QString link = home + QStringLiteral("/.local/bin/vx-dead");
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_EQ(::symlink("/nonexistent/vx", QFile::encodeName(link).constData()), 0);
    const QString app = home + QStringLiteral("/.var/app/org.vx.Gone");
    plant(app + QStringLiteral("/config/settings"), "s");
    const QString packaged = system + QStringLiteral("/usr/local/bin/vx-pkg");
    QDir().mkpath(QFileInfo(packaged).path());
    ASSERT_EQ(::symlink("/nonexistent/pkg", QFile::encodeName(packaged).constData()), 0);
    plant(system + QStringLiteral("/var/lib/dpkg/info/vx-pkg.list"), "/usr/local/bin/vx-pkg\n");
    const QString status = system + QStringLiteral("/var/lib/dpkg/status");
    plant(status, "Package: vx-left\nStatus: deinstall ok config-files\nArchitecture: amd64\n"
                  "Conffiles:\n /etc/vx/vx.conf 0123\n /etc/vx/gone.conf 4567\n\n");
    plant(system + QStringLiteral("/etc/vx/vx.conf"), "setting=1\n");
    finding(link, "", QString(), catApplicationPath);
    finding(app, "", QString(), catUninstall);
    finding(packaged, "", QString(), catApplicationPath);
    finding(status, kSectionDpkg, QStringLiteral("vx-left:amd64"), catUninstall);

    // As the user: the package manager is not asked.
    vx::platform::setAdministratorForTesting(false);
    QStringList dpkg;
    TRepairRun user = run();
    user.RunDpkg = [&](const QStringList& arguments, QString&) {
        dpkg << arguments.join(' ');
        return 0;
    };
    ASSERT_TRUE(user.RepairSelectedErrors(true));
    EXPECT_TRUE(dpkg.isEmpty());
    EXPECT_EQ(rowsLeft(), (QStringList{packaged + "|", status + "|vx-left:amd64"}));
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("nur mit Administratorrechten")));
    EXPECT_EQ(trashed(), (QStringList{QStringLiteral("org.vx.Gone"), QStringLiteral("vx-dead")}));
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/org.vx.Gone/config/settings")), "s");

    // Elevated: the settings files go to the Trash, then dpkg purges the package.
    vx::platform::setAdministratorForTesting(true);
    for (int r = 1; r < session.gridScanResult.RowCount(); ++r) session.gridScanResult.SetChecked(r, true);
    TRepairRun elevated = run();
    elevated.RunDpkg = user.RunDpkg;
    ASSERT_TRUE(elevated.RepairSelectedErrors(true));
    EXPECT_EQ(dpkg, QStringList{QStringLiteral("--purge -- vx-left:amd64")});
    EXPECT_FALSE(QFileInfo::exists(system + QStringLiteral("/etc/vx/vx.conf")));
    EXPECT_TRUE(trashed().contains(QStringLiteral("vx.conf")));
    EXPECT_EQ(rowsLeft(), QStringList{packaged + "|"}) << "a package's own file is never removed";
    EXPECT_TRUE(QFileInfo(packaged).isSymLink());
}

TEST_F(RepairLinux, AListOfAnotherUserIsNotRewritten) {
    VX_SKIP_UNLESS_ROOT();
    const QString list = system + QStringLiteral("/etc/ld.so.conf.d/theirs.conf");
    plant(list, "/opt/vx-gone\n");
    ASSERT_EQ(::chown(QFile::encodeName(list).constData(), 65534, 65534), 0);
    finding(list, kSectionLdConf, QStringLiteral("/opt/vx-gone"), catSharedDLLs);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(true));
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(readAll(list), "/opt/vx-gone\n");
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("anderen Benutzer")));
}
