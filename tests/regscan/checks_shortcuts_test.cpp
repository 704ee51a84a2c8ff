// The checks of program shortcuts and obsolete start-menu entries on shortcut trees of the
// sandbox listed in a settings file, and the default shortcut folders.
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "base/check_privileges.h"
#include "base/profile_ini_file.h"
#include "platform/volumes.h"
#include "regscan/check_shortcuts.h"
#include "tests/regscan/checks_support.h"
#include "tests/regscan/shell_link_fixture.h"

using namespace vx::regscan;
using regscantest::importRegistry;
using regscantest::shellLink;

namespace {

QString crlf(QString text) { return text.replace(QLatin1String("\n"), QLatin1String("\r\n")); }

// Category bar positions the run shows.
class BarDisplay : public regscantest::CountingDisplay {
public:
    QList<double> bars;
    void SetProgressPositions(double Position, double) override {
        if (Position > 0) bars << Position;
    }
};

class ShortcutChecks : public regscantest::CheckTest {
protected:
    QString box(const QString& relative = {}) const {
        return QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + QLatin1Char('/') + relative;
    }
    QString write(const QString& relative, const QByteArray& bytes) {
        const QString path = box(relative);
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    QString link(const QString& relative, const QString& target) {
        const QString path = box(relative);
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    }
    // The listed folders, as the settings file holds them.
    void listFolders(const QList<QPair<QString, const char*>>& folders) {
        ini = std::make_unique<vx::base::TProfileIniFile>(box(QStringLiteral("Rirozere.ini")));
        for (int i = 0; i < folders.size(); ++i) {
            ini->WriteString(QStringLiteral("SCE%1").arg(i), QStringLiteral("name"), folders[i].first);
            if (folders[i].second)
                ini->WriteString(QStringLiteral("SCE%1").arg(i), QStringLiteral("a"), QLatin1String(folders[i].second));
        }
        session.FiniFile = ini.get();
    }
    // A shortcut finding as findings() shows it.
    QString dead(const QString& file, const QString& target) const {
        return QStringLiteral("|%1|||%2|3|%3|1|7|%4").arg(file, target, reason("strInvalidpath")).arg(vx::base::IsWin64() ? 1 : 0);
    }

    std::unique_ptr<vx::base::TProfileIniFile> ini;
};

}  // namespace

TEST_F(ShortcutChecks, DeadShellLinksDesktopEntriesAndLinksAreFoundAndLiveOnesAreNot) {
    const QString d = box(QStringLiteral("driveD"));
    const vxtest::ScopedEnv driveD("VELLUMTREX_DRIVE_D", d.toStdString());
    write(QStringLiteral("driveD/Programme/Live/live.exe"), "MZ");
    write(QStringLiteral("present.txt"), "x");
    const QString gone = box(QStringLiteral("gone"));  // never made

    const QString deadLnk = write(QStringLiteral("menu/Alt.lnk"), shellLink("C:\\Programme\\Gone\\gone.exe"));
    const QString deadDesktop = write(QStringLiteral("menu/editor.desktop"),
                                      "[Desktop Entry]\nType=Application\nExec=\"" + gone.toUtf8() + "/bin/edit\" %F\n");
    const QString deadBare = write(QStringLiteral("menu/tool.desktop"),
                                   "[Desktop Entry]\nType=Application\nExec=vx-no-such-program-55 --x\n");
    const QString dangling = link(QStringLiteral("menu/Bericht"), gone + QStringLiteral("/bericht.txt"));
    const QString hiddenDead = write(QStringLiteral("menu/.versteckt.desktop"),
                                     "[Desktop Entry]\nType=Application\nExec=" + gone.toUtf8() + "/x\n");
    const QString deep = write(QStringLiteral("menu/Spiele/Alt/deep.desktop"),
                               "[Desktop Entry]\nExec=" + gone.toUtf8() + "/deep\n");
    // A desktop entry under a name that does not tell it.
    const QString unnamed = write(QStringLiteral("menu/Verknuepfung"),
                                  "[Desktop Entry]\nType=Application\nExec=" + gone.toUtf8() + "/other\n");

    // None of these is a finding.
    write(QStringLiteral("menu/Live.lnk"), shellLink("D:\\Programme\\Live\\live.exe"));
    write(QStringLiteral("menu/Ordner.lnk"), shellLink("D:\\Programme"));
    write(QStringLiteral("menu/Netz.lnk"), shellLink("gone.exe", "\\\\srv\\share"));
    write(QStringLiteral("menu/sh.desktop"), "[Desktop Entry]\nType=Application\nExec=sh -c true\n");
    write(QStringLiteral("menu/web.desktop"), "[Desktop Entry]\nType=Link\nURL=https://example.org/x\n");
    write(QStringLiteral("menu/weg.desktop"), "[Desktop Entry]\nType=Application\nExec=" + gone.toUtf8() + "/y\nHidden=true\n");
    write(QStringLiteral("menu/try.desktop"),
          "[Desktop Entry]\nType=Application\nTryExec=" + gone.toUtf8() + "/try\nExec=sh\n");
    write(QStringLiteral("menu/notiz.txt"), "kein Verweis");
    link(QStringLiteral("menu/Datei"), box(QStringLiteral("present.txt")));
    link(QStringLiteral("menu/Dokumente"), box(QStringLiteral("driveD")));
    // A link to the folder above the listed one: tested as a shortcut, never entered.
    link(QStringLiteral("menu/Schleife"), box());
    link(QStringLiteral("menu/Spiele/hier"), QStringLiteral(".."));

    // An inactive folder is counted, not walked; a folder that is gone is passed over.
    write(QStringLiteral("inactive/dead.desktop"), "[Desktop Entry]\nExec=" + gone.toUtf8() + "/z\n");
    listFolders({{box(QStringLiteral("menu")), "1"}, {box(QStringLiteral("inactive")), "0"}, {gone, nullptr}});
    BarDisplay bars;
    TScanSession run(texts, bars, terminated);
    run.FiniFile = ini.get();
    run.Fi64RegScanTasksToDo = 1;
    CheckProgramShortcuts(run);
    EXPECT_EQ(bars.bars, (QList<double>{34, 67, 100}));

    CheckProgramShortcuts(session);
    EXPECT_EQ(findings(), (QStringList{
                              dead(hiddenDead, gone + QStringLiteral("/x")),
                              dead(deadLnk, QStringLiteral("/Programme/Gone/gone.exe")),
                              dead(dangling, gone + QStringLiteral("/bericht.txt")),
                              dead(deep, gone + QStringLiteral("/deep")),
                              dead(unnamed, gone + QStringLiteral("/other")),
                              dead(deadDesktop, gone + QStringLiteral("/bin/edit")),
                              dead(deadBare, QStringLiteral("vx-no-such-program-55")),
                          }));
    EXPECT_EQ(summaryCount(), QStringLiteral("7"));
    EXPECT_TRUE(summarySeverity().contains(texts["strMedium"]));
}

TEST_F(ShortcutChecks, IgnoredCancelledAndRemovableTargetsAreNotReported) {
    const QString gone = box(QStringLiteral("gone"));
    const QString dangling = link(QStringLiteral("desk/Bericht"), gone + QStringLiteral("/a.txt"));
    const QString ignoredLink = link(QStringLiteral("desk/Alt"), gone + QStringLiteral("/b.txt"));
    listFolders({{box(QStringLiteral("desk")), nullptr}});
    session.FIgnoreList << ignoredLink + QStringLiteral("|");

    // The sandbox's drive is a removable one in a made-up sysfs.
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(box().toStdString(), volume));
    if (volume.major != 0) {
        const QString sys = box(QStringLiteral("sys"));
        write(QStringLiteral("sys/block/vxdisk/removable"), "1\n");
        QDir().mkpath(sys + QStringLiteral("/dev/block"));
        link(QStringLiteral("sys/dev/block/%1:%2").arg(volume.major).arg(volume.minor), QStringLiteral("../../block/vxdisk"));
        const vxtest::ScopedEnv sysfs("VELLUMTREX_SYSFS_ROOT", sys.toStdString());
        CheckProgramShortcuts(session);
        EXPECT_EQ(findings(), QStringList());
        EXPECT_TRUE(summaryOk());
    }

    terminated = true;
    CheckProgramShortcuts(session);
    EXPECT_EQ(findings(), QStringList());
    EXPECT_TRUE(summaryOk());

    terminated = false;
    CheckProgramShortcuts(session);
    EXPECT_EQ(findings(), QStringList{dead(dangling, gone + QStringLiteral("/a.txt"))});
}

TEST_F(ShortcutChecks, ACancelEndsTheFolderAtItsNextTestedShortcut) {
    const QString gone = box(QStringLiteral("gone"));
    for (const char* name : {"a", "b", "c"}) link(QStringLiteral("desk/%1").arg(QLatin1String(name)), gone + QLatin1Char('/') + QLatin1String(name));
    listFolders({{box(QStringLiteral("desk")), "1"}});
    // "Abbruch" is pressed at the first pump once "a" was found dead.
    class CancellingDisplay : public regscantest::CountingDisplay {
    public:
        std::atomic<bool>* flag = nullptr;
        bool found = false;
        void OverallErrorsChanged(int Value) override { found = found || Value > 0; }
        void PumpEvents() override {
            if (found) *flag = true;
        }
    } display;
    display.flag = &terminated;
    TScanSession run(texts, display, terminated);
    run.FiniFile = ini.get();
    CheckProgramShortcuts(run);
    // The cancel comes while "a" is shown; the folder ends before "b".
    EXPECT_EQ(run.OverallErrors(), 1);
}

TEST_F(ShortcutChecks, FreshSettingsListTheDesktopAndBothApplicationFoldersEvenAfterAWindowsImport) {
    const QString home = QString::fromStdString(vxtest::Sandbox::current().home());
    const QString data = QString::fromStdString(vxtest::Sandbox::current().dataHome());
    const QStringList xdg{home + QStringLiteral("/Desktop"), data + QStringLiteral("/applications"),
                          QStringLiteral("/usr/share/applications")};
    EXPECT_EQ(GetDefaultShortcutDirs(), xdg);
    // The folders of an imported Windows export are none here.
    importRegistry(crlf(QStringLiteral(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"Desktop"="C:\\users\\anna\\Desktop"
"Start Menu"="C:\\users\\anna\\Start Menu"
"Recent"="C:\\users\\anna\\Recent"
)")));
    EXPECT_EQ(GetDefaultShortcutDirs(), xdg);
}

// A listed folder that is not there is named in the logbook, not passed over in silence.
TEST_F(ShortcutChecks, AListedFolderThatIsGoneIsNamedInTheLogbook) {
    auto ini = std::make_unique<vx::base::TProfileIniFile>(QString::fromStdString(vxtest::Sandbox::current().tmpDir()) +
                                                           QStringLiteral("/gone.ini"));
    ini->WriteString(QStringLiteral("SCE0"), QStringLiteral("name"), QStringLiteral("C:\\users\\anna\\Desktop"));
    ini->WriteString(QStringLiteral("SCE0"), QStringLiteral("a"), QStringLiteral("1"));
    class Logging : public regscantest::NullDisplay {
    public:
        QStringList log;
        void Log(const QString& Msg, int, const QString&, bool, bool, int Kind) override {
            log << QString::number(Kind) + ":" + Msg;
        }
    } logging;
    TScanSession run(texts, logging, terminated);
    run.FiniFile = ini.get();
    CheckProgramShortcuts(run);
    EXPECT_EQ(logging.log, QStringList{QStringLiteral("1:System-Fehlerbehebung: Der Ordner für Programmverknüpfungen "
                                                      "C:\\users\\anna\\Desktop existiert nicht")});
}

TEST_F(ShortcutChecks, StartMenuSortOrdersOfGoneFoldersBeforeVista) {
    const QString programs = box(QStringLiteral("programs")), common = box(QStringLiteral("common"));
    QDir().mkpath(programs + QStringLiteral("/Zubehoer"));
    QDir().mkpath(common + QStringLiteral("/NurGemeinsam"));
    const vxtest::ScopedEnv user("VELLUMTREX_FOLDER_PROGRAMS", programs.toStdString());
    const vxtest::ScopedEnv all("VELLUMTREX_FOLDER_COMMON_PROGRAMS", common.toStdString());
    importRegistry(crlf(QStringLiteral(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs]
"Order"=hex:01

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\NurGemeinsam]
"Order"=hex:01

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Entfernt]
"Order"=hex:01
"Zweite"=hex:02

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Zubehoer]
"Order"=hex:01

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Zubehoer\Weg]
)")));
    CheckObsoleteStartMenu(session, vx::base::osWinXP);
    const QString area = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\");
    const QString row = QStringLiteral("HKEY_CURRENT_USER|HKEY_CURRENT_USER\\%1%2|\\%1%2|%3|%4|1|") + reason("strFolderNotExist") +
                        QStringLiteral("|2|6|0");
    const QString gone = row.arg(area, QStringLiteral("Start Menu\\Programs\\Entfernt"), QStringLiteral("Entfernt"),
                                 programs + QStringLiteral("/Entfernt"));
    EXPECT_EQ(findings(), (QStringList{row.arg(area, QStringLiteral("Start Menu2\\Programs\\Zubehoer\\Weg"),
                                               QStringLiteral("Zubehoer\\Weg"), programs + QStringLiteral("/Zubehoer/Weg")),
                                       gone, gone}));
    EXPECT_TRUE(summarySeverity().contains(texts["strHigh"]));

    // An ignored key is not reported; the current system keeps no sort orders at all, which the
    // row says instead of "OK".
    session.ClearResults();
    session.FIgnoreList << QStringLiteral("HKEY_CURRENT_USER\\") + area + QStringLiteral("Start Menu\\Programs\\Entfernt|");
    CheckObsoleteStartMenu(session, vx::base::osWinXP);
    EXPECT_EQ(findings().size(), 1);
    session.ClearResults();
    session.FIgnoreList.clear();
    CheckObsoleteStartMenu(session);
    EXPECT_EQ(findings(), QStringList());
    EXPECT_FALSE(summaryOk());
    EXPECT_TRUE(summarySeverity().contains(texts["strNotApplicable"])) << summarySeverity().toStdString();
}
