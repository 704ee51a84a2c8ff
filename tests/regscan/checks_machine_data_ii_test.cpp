// The uninstall, startup and sound checks on the machine's own data, read only: the dpkg database,
// copies of the packages' autostart entries whose program the shell finds, and event sounds naming
// every file of /usr/share/sounds, each with planted dead entries. Exactly the planted ones are
// found.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "regscan/check_desktop_entries.h"
#include "regscan/check_events_startup.h"
#include "regscan/check_uninstall.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace {

class MachineDataII : public regscantest::CheckTest {
protected:
    QStringList found() const {
        QStringList out;
        for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
            if (const TScannedItemData* d = session.gridScanResult.Item(r))
                out << QStringLiteral("%1|%2|%3").arg(d->SymbolIndex).arg(d->sCompletePath, d->sValueName);
        out.sort();
        return out;
    }
};

bool shellFinds(const QString& program) {
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("command -v \"$1\""), QStringLiteral("sh"), program});
    return sh.waitForFinished(30000) && sh.exitCode() == 0 && !sh.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

TEST_F(MachineDataII, TheDpkgDatabaseGivesNoFindingOnlyThePlantedEntryDoes) {
    if (!QFile::exists(QStringLiteral("/var/lib/dpkg/status"))) GTEST_SKIP() << "no dpkg database";
    const vxtest::ScopedEnv dpkg("VELLUMTREX_DPKG_STATUS", "/var/lib/dpkg/status");
    importRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted]\r\n"
                                  "\"DisplayName\"=\"Planted\"\r\n\"UninstallString\"=\"/usr/bin/vx-planted-gone --remove\"\r\n"));
    CheckUninstallEntries(session);
    EXPECT_EQ(found(), QStringList{QStringLiteral("0|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                                                  "Uninstall\\Planted|UninstallString")});
}

TEST_F(MachineDataII, CopiesOfThePackagesAutostartEntriesGiveNoFindingOnlyThePlantedOnesDo) {
    const QString autostart = QString::fromStdString(vxtest::Sandbox::current().configHome()) + QStringLiteral("/autostart");
    QDir().mkpath(autostart);
    int copied = 0;
    for (const QFileInfo& info : QDir(QStringLiteral("/etc/xdg/autostart")).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
        const QString program = DesktopExecProgram(
            ReadKeyFile(info.filePath(), true).value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec")));
        if (program.isEmpty() || !shellFinds(program)) continue;
        ASSERT_TRUE(QFile::copy(info.filePath(), autostart + QLatin1Char('/') + info.fileName()));
        ++copied;
    }
    QStringList expected;
    for (int i = 0; i < 2; ++i) {
        const QString file = autostart + QStringLiteral("/vx-planted-%1.desktop").arg(i);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Planted %1\nExec=vx-planted-gone-%1 --x\n").arg(i).toUtf8());
        expected << QStringLiteral("13|%1|").arg(file);
    }
    CheckStartupPrograms(session);
    EXPECT_EQ(found(), expected) << copied << " entries copied";
}

TEST_F(MachineDataII, EventSoundsNamingEveryFileOfTheSoundThemesGiveNoFinding) {
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    int files = 0;
    QDirIterator it(QStringLiteral("/usr/share/sounds"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Every other file by its bare name, the rest by its full path.
        const QString sound = files % 2 ? path : path.section(QLatin1Char('/'), -1);
        text += QStringLiteral("[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Machine\\Event%1\\.Current]\r\n@=\"%2\"\r\n\r\n")
                    .arg(files++)
                    .arg(sound);
    }
    text += QStringLiteral("[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Machine\\Planted\\.Current]\r\n@=\"vx-planted-gone.oga\"\r\n");
    importRegistry(text.mid(text.indexOf(QLatin1String("\r\n\r\n")) + 4));
    CheckSoundEvents(session);
    EXPECT_EQ(found(), QStringList{QStringLiteral("12|HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Machine\\Planted\\.Current|")})
        << files << " sound files";
}
