// What the category checks read beyond the store: the registrations and leftovers Linux keeps for
// COM/ActiveX (D-Bus services), browser helper objects (native-messaging hosts), services (systemd
// units and their links), application paths, shared libraries, uninstall entries (dpkg leftovers,
// sandboxed apps' data), help links and font folders. Each with a planted fault and a live entry,
// in the user's folders and (elevated) in the machine's, which the sandbox keeps below its own
// system root.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "regscan/check_app_paths.h"
#include "regscan/check_drivers_apps.h"
#include "regscan/check_events_startup.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_fonts_classes.h"
#include "regscan/check_uninstall.h"
#include "regscan/linux_entries.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class LinuxChecks : public regscantest::CheckTest {
protected:
    const QString home = q(vxtest::Sandbox::current().home());
    const QString config = q(vxtest::Sandbox::current().configHome());
    const QString data = q(vxtest::Sandbox::current().dataHome());
    const QString tmp = q(vxtest::Sandbox::current().tmpDir());
    const QString system = q(vxtest::Sandbox::current().root()) + QStringLiteral("/system");

    QString sys(const QString& path) const { return system + path; }
    static void plant(const QString& path, const QByteArray& content = {}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static void link(const QString& path, const QString& target) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
    // A finding on a whole file (or link, or folder).
    QString file(const QString& path, const QString& detail, const char* reasonKey, int priority, int category) const {
        return QStringLiteral("|%1|||%2|3|%3|%4|%5|0").arg(path, detail, reason(reasonKey)).arg(priority).arg(category);
    }
    // A finding on one entry of a file.
    QString entry(const QString& path, const char* section, const QString& key, const QString& detail,
                  const char* reasonKey, int priority, int category) const {
        return QStringLiteral("|%1|%2|%3|%4|2|%5|%6|%7|0")
            .arg(path, QLatin1String(section), key, detail, reason(reasonKey))
            .arg(priority)
            .arg(category);
    }
};

struct TCase {
    const char* name;
    std::function<void(TScanSession&)> check;
    // Plants the fault and the live entries; gives the findings expected, oldest first.
    std::function<QStringList()> plant;
};

}  // namespace

// Each check finds exactly its planted faults (0 false alarms on the live entries); as an
// ordinary user only the user's own, elevated the machine's too.
TEST_F(LinuxChecks, EachCheckFindsItsPlantedFaultsAndNoLiveEntry) {
    const TCase cases[] = {
        {"D-Bus services", CheckCOMActiveX,
         [&] {
             const QString dead = data + QStringLiteral("/dbus-1/services/org.vx.Dead.service");
             plant(dead, "[D-BUS Service]\nName=org.vx.Dead\nExec=/nonexistent/vx-dbus --serve\n");
             plant(data + QStringLiteral("/dbus-1/services/org.vx.Live.service"), "[D-BUS Service]\nName=org.vx.Live\nExec=/bin/sh\n");
             const QString machine = sys(QStringLiteral("/usr/share/dbus-1/services/org.vx.Gone.service"));
             plant(machine, "# left by make install\n[D-BUS Service]\nName=org.vx.Gone\nExec=" + tmp.toUtf8() + "/gone\n");
             return QStringList{file(dead, QStringLiteral("/nonexistent/vx-dbus (Zeile 3)"), "strMissingFile", 2, catCOMActiveX),
                                file(machine, tmp + QStringLiteral("/gone (Zeile 4)"), "strMissingFile", 2, catCOMActiveX)};
         }},
        {"native-messaging hosts", CheckBrowserHelperObjects,
         [&] {
             const QString dead = home + QStringLiteral("/.mozilla/native-messaging-hosts/vx_dead.json");
             plant(dead, "{\n  \"name\": \"vx_dead\",\n  \"path\": \"/nonexistent/vx-host\",\n  \"type\": \"stdio\"\n}\n");
             plant(config + QStringLiteral("/chromium/NativeMessagingHosts/vx_live.json"), "{\"name\": \"vx_live\", \"path\": \"/bin/sh\"}");
             const QString machine = sys(QStringLiteral("/etc/opt/chrome/native-messaging-hosts/vx_gone.json"));
             plant(machine, "{\"name\": \"vx_gone\",\n\"path\": \"/nonexistent/vx-chrome-host\"}");
             return QStringList{file(dead, QStringLiteral("/nonexistent/vx-host (Zeile 3)"), "strMissingFile", 2, catBrowserHelper),
                                file(machine, QStringLiteral("/nonexistent/vx-chrome-host (Zeile 2)"), "strMissingFile", 2,
                                     catBrowserHelper)};
         }},
        {"systemd units", CheckDrivers,
         [&] {
             const QString units = config + QStringLiteral("/systemd/user");
             plant(units + QStringLiteral("/vx-dead.service"), "[Unit]\nDescription=x\n\n[Service]\nExecStart=-/nonexistent/vx-unit \\\n  --serve\n");
             plant(units + QStringLiteral("/vx-live.service"), "[Service]\nExecStart=/bin/true\n");
             plant(units + QStringLiteral("/vx-home.service"), "[Service]\nExecStart=%h/bin/vx\n");
             link(units + QStringLiteral("/default.target.wants/vx-removed.service"), QStringLiteral("../vx-removed.service"));
             link(units + QStringLiteral("/default.target.wants/vx-live.service"), QStringLiteral("../vx-live.service"));
             const QString machine = sys(QStringLiteral("/etc/systemd/system/multi-user.target.wants/vx-purged.service"));
             link(machine, QStringLiteral("/lib/systemd/system/vx-purged.service"));
             link(sys(QStringLiteral("/etc/systemd/system/vx-masked.service")), QStringLiteral("/dev/null"));
             return QStringList{
                 file(units + QStringLiteral("/vx-dead.service"), QStringLiteral("/nonexistent/vx-unit (Zeile 5)"), "strMissingFile", 2,
                      catDrivers),
                 file(units + QStringLiteral("/default.target.wants/vx-removed.service"), units + QStringLiteral("/vx-removed.service"),
                      "strInvalidLinkToMissingFile", 2, catDrivers),
                 file(machine, QStringLiteral("/lib/systemd/system/vx-purged.service"), "strInvalidLinkToMissingFile", 2, catDrivers)};
         }},
        {"program links", CheckApplicationPaths,
         [&] {
             link(home + QStringLiteral("/.local/bin/vx-dead"), QStringLiteral("/nonexistent/vx-bin"));
             link(home + QStringLiteral("/.local/bin/vx-sh"), QStringLiteral("/bin/sh"));
             plant(home + QStringLiteral("/.local/bin/vx-script"), "#!/bin/sh\n");
             link(sys(QStringLiteral("/usr/local/bin/vx-gone")), tmp + QStringLiteral("/opt/vx/bin/vx"));
             link(sys(QStringLiteral("/etc/alternatives/vx-editor")), QStringLiteral("/nonexistent/vx-editor"));
             // A page dpkg was told never to install is not gone.
             plant(sys(QStringLiteral("/etc/dpkg/dpkg.cfg.d/excludes")), "path-exclude=/usr/share/man/*\npath-include /usr/share/man/man1/vx-kept*\n");
             link(sys(QStringLiteral("/etc/alternatives/vx-editor.1.gz")), QStringLiteral("/usr/share/man/man1/vx-excluded.1.gz"));
             link(sys(QStringLiteral("/etc/alternatives/vx-kept.1.gz")), QStringLiteral("/usr/share/man/man1/vx-kept.1.gz"));
             return QStringList{
                 file(home + QStringLiteral("/.local/bin/vx-dead"), QStringLiteral("/nonexistent/vx-bin"), "strInvalidLinkToMissingFile", 2,
                      catApplicationPath),
                 file(sys(QStringLiteral("/usr/local/bin/vx-gone")), tmp + QStringLiteral("/opt/vx/bin/vx"), "strInvalidLinkToMissingFile",
                      2, catApplicationPath),
                 file(sys(QStringLiteral("/etc/alternatives/vx-editor")), QStringLiteral("/nonexistent/vx-editor"),
                      "strInvalidLinkToMissingFile", 2, catApplicationPath),
                 file(sys(QStringLiteral("/etc/alternatives/vx-kept.1.gz")), QStringLiteral("/usr/share/man/man1/vx-kept.1.gz"),
                      "strInvalidLinkToMissingFile", 2, catApplicationPath)};
         }},
        {"shared libraries", CheckSharedDLLs,
         [&] {
             QDir().mkpath(tmp + QStringLiteral("/libs-here"));
             const QString list = sys(QStringLiteral("/etc/ld.so.conf.d/vx.conf"));
             plant(list, "# vx\n" + tmp.toUtf8() + "/libs-gone\n" + tmp.toUtf8() + "/libs-here\ninclude /x/*.conf\n");
             // A package's list may name folders that come with its package later.
             plant(sys(QStringLiteral("/etc/ld.so.conf.d/pkg.conf")), "/nonexistent/pkg-libs\n");
             plant(sys(QStringLiteral("/var/lib/dpkg/info/vx-pkg.list")), "/etc/ld.so.conf.d/pkg.conf\n");
             link(home + QStringLiteral("/.local/lib/libvx.so.1"), QStringLiteral("/nonexistent/libvx.so.1.0"));
             link(sys(QStringLiteral("/usr/local/lib/libok.so")), QStringLiteral("/bin/sh"));
             link(sys(QStringLiteral("/usr/local/lib/README")), QStringLiteral("/nonexistent/readme"));
             return QStringList{entry(list, kSectionLdConf, tmp + QStringLiteral("/libs-gone"),
                                      tmp + QStringLiteral("/libs-gone (Zeile 2)"), "strFolderNotExist", 2, catSharedDLLs),
                                file(home + QStringLiteral("/.local/lib/libvx.so.1"), QStringLiteral("/nonexistent/libvx.so.1.0"),
                                     "strInvalidLinkToMissingFile", 2, catSharedDLLs)};
         }},
        {"uninstall leftovers", CheckUninstallEntries,
         [&] {
             const QString status = sys(QStringLiteral("/var/lib/dpkg/status"));
             plant(status, "Package: vx-here\nStatus: install ok installed\nArchitecture: all\n\n"
                           "Package: vx-left\nStatus: deinstall ok config-files\nArchitecture: amd64\nVersion: 1\n");
             plant(home + QStringLiteral("/.var/app/org.vx.Gone/config/settings"), "x");
             plant(home + QStringLiteral("/.var/app/org.vx.Here/config/settings"), "x");
             QDir().mkpath(data + QStringLiteral("/flatpak/app/org.vx.Here/current"));
             return QStringList{
                 entry(status, kSectionDpkg, QStringLiteral("vx-left:amd64"), QStringLiteral("vx-left:amd64 (Zeile 5)"),
                       "strPackageSettingsLeft", 1, catUninstall),
                 file(home + QStringLiteral("/.var/app/org.vx.Gone"), QStringLiteral("org.vx.Gone"), "strAppDataLeft", 1, catUninstall)};
         }},
        {"help links", CheckHelpFiles,
         [&] {
             link(data + QStringLiteral("/man/man1/vx-dead.1.gz"), QStringLiteral("/nonexistent/vx.1.gz"));
             plant(sys(QStringLiteral("/usr/share/man/man1/vx-real.1.gz")), "page");
             link(sys(QStringLiteral("/usr/share/man/man1/vx-live.1.gz")), QStringLiteral("vx-real.1.gz"));
             plant(sys(QStringLiteral("/etc/dpkg/dpkg.cfg.d/excludes")), "path-exclude /usr/share/man/*\n");
             link(sys(QStringLiteral("/usr/share/man/man1/vx-excl.1.gz")), QStringLiteral("/usr/share/man/man1/vx-never.1.gz"));
             link(sys(QStringLiteral("/usr/local/share/info/vx.info")), QStringLiteral("/nonexistent/vx.info"));
             return QStringList{file(data + QStringLiteral("/man/man1/vx-dead.1.gz"), QStringLiteral("/nonexistent/vx.1.gz"),
                                     "strInvalidHelpLink", 0, catHelpAndResources),
                                file(sys(QStringLiteral("/usr/local/share/info/vx.info")), QStringLiteral("/nonexistent/vx.info"),
                                     "strInvalidHelpLink", 0, catHelpAndResources)};
         }},
        {"font folders", CheckFonts,
         [&] {
             QDir().mkpath(data + QStringLiteral("/fonts"));
             const QString user = config + QStringLiteral("/fontconfig/fonts.conf");
             plant(user, "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>~/vx-fonts-gone</dir>\n  <dir prefix=\"xdg\">fonts</dir>\n"
                         "  <!-- <dir>/nonexistent/commented</dir> -->\n</fontconfig>\n");
             const QString machine = sys(QStringLiteral("/etc/fonts/conf.d/50-vx.conf"));
             plant(machine, "<fontconfig><dir>/nonexistent/vx-sysfonts</dir></fontconfig>");
             plant(sys(QStringLiteral("/etc/fonts/conf.d/60-pkg.conf")), "<fontconfig><dir>~/.fonts</dir></fontconfig>");
             plant(sys(QStringLiteral("/var/lib/dpkg/info/fontconfig-config.list")), "/etc/fonts/conf.d/60-pkg.conf\n");
             return QStringList{entry(user, kSectionFontconfig, QStringLiteral("~/vx-fonts-gone"),
                                      home + QStringLiteral("/vx-fonts-gone (Zeile 3)"), "strFolderNotExist", 0, catWindowsFonts),
                                entry(machine, kSectionFontconfig, QStringLiteral("/nonexistent/vx-sysfonts"),
                                      QStringLiteral("/nonexistent/vx-sysfonts (Zeile 1)"), "strFolderNotExist", 0,
                                      catWindowsFonts)};
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(system).removeRecursively();
        const QStringList expected = c.plant();
        for (bool elevated : {true, false}) {
            vx::platform::setAdministratorForTesting(elevated);
            session.ClearResults();
            c.check(session);
            QStringList want;
            for (const QString& row : expected)
                if (elevated || !row.contains(system)) want << row;
            EXPECT_EQ(findings(), want) << (elevated ? "elevated" : "as the user");
            EXPECT_EQ(summaryCount(), QString::number(want.size()));
        }
        // The planted user entries stay for the next case: none of them belongs to its category.
    }
}

// Rows whose category has no counterpart here say so when the store gave them nothing.
TEST_F(LinuxChecks, CategoriesWithoutACounterpartSayTheyDoNotApply) {
    for (const auto& check : {std::function<void(TScanSession&)>(CheckFirewallRules), std::function<void(TScanSession&)>(CheckApplications)}) {
        session.ClearResults();
        check(session);
        EXPECT_EQ(findings(), QStringList());
        EXPECT_TRUE(summarySeverity().contains(texts["strNotApplicable"])) << summarySeverity().toStdString();
    }
}

// An elevated scan runs with root's PATH and without the user's XDG_DATA_DIRS; the user's entries
// are judged by the values the elevated restart carried: a program in ~/.local/bin and a flatpak's
// association are there.
TEST_F(LinuxChecks, AnElevatedScanJudgesTheUsersEntriesByTheUsersSessionValues) {
    VX_SKIP_UNLESS_ROOT();
    plant(home + QStringLiteral("/.local/bin/vx-tool"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/.local/bin/vx-tool")).constData(), 0755), 0);
    plant(config + QStringLiteral("/autostart/vx-tool.desktop"), "[Desktop Entry]\nName=Werkzeug\nExec=vx-tool --background\n");
    const QString exports = tmp + QStringLiteral("/flatpak/exports/share");
    plant(exports + QStringLiteral("/applications/org.vx.App.desktop"), "[Desktop Entry]\nName=App\nExec=flatpak run org.vx.App\n");
    plant(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\napplication/x-vx=org.vx.App.desktop\n");
    const vxtest::ScopedEnv rootPath("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    const vxtest::ScopedEnv noDataDirs("XDG_DATA_DIRS", nullptr);
    const vxtest::ScopedEnv invoker("VELLUMTREX_INVOKING_UID", "65534");
    const auto scan = [&] {
        session.ClearResults();
        CheckStartupPrograms(session);
        CheckFileExtensions(session);
        return findings().size();
    };
    {
        const vxtest::ScopedEnv path("VELLUMTREX_INVOKER_PATH", (home + QStringLiteral("/.local/bin:/usr/bin:/bin")).toStdString());
        const vxtest::ScopedEnv dataDirs("VELLUMTREX_INVOKER_XDG_DATA_DIRS", (exports + QStringLiteral(":/usr/share")).toStdString());
        EXPECT_EQ(scan(), 0) << findings().join('\n').toStdString();
    }
    // Judged by root's own values, both would be reported (and repaired away).
    EXPECT_EQ(scan(), 2) << findings().join('\n').toStdString();
}
