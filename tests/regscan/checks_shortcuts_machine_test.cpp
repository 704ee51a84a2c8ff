// The checks of shortcuts, start-menu entries and recent lists on the machine's own application
// folder, read only, and on a copy of it with planted dead shortcuts and bookmarks: the findings
// are exactly those a separate reading of the desktop entries (is the Exec program found by the
// shell's `command -v`?) gives, plus the planted ones.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "base/profile_ini_file.h"
#include "tests/regscan/checks_support.h"
#include "tests/regscan/shell_link_fixture.h"

using namespace vx::regscan;

namespace {

class ShortcutsOnMachineData : public regscantest::CheckTest {};

bool commandFound(const QString& program) {
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("command -v -- \"$1\" >/dev/null"),
                                         QStringLiteral("sh"), program});
    return sh.waitForFinished(30000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

// Whether a desktop entry starts a program the shell cannot find, read apart from the scanner.
bool entryIsDead(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool group = false, hidden = false;
    QString type, exec;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line == QLatin1String("[Desktop Entry]");
        } else if (group && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
        } else if (group && line.startsWith(QLatin1String("Type="))) {
            type = line.mid(5);
        } else if (group && line == QLatin1String("Hidden=true")) {
            hidden = true;
        }
    }
    if (hidden || type == QLatin1String("Link") || exec.trimmed().isEmpty()) return false;
    QString program = exec.trimmed();
    if (program.startsWith(QLatin1Char('"')))
        program = program.mid(1).section(QLatin1Char('"'), 0, 0);
    else
        program = program.section(QLatin1Char(' '), 0, 0);
    return !commandFound(program);
}

}  // namespace

TEST_F(ShortcutsOnMachineData, ExactlyTheDeadEntriesOfTheApplicationFolderAndThePlantedOnes) {
    const QString machine = QStringLiteral("/usr/share/applications");
    if (!QFileInfo(machine).isDir()) GTEST_SKIP() << "no application folder on this machine";
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const QString copy = QString::fromStdString(box.makeDir("applications"));
    QStringList expected;
    int entries = 0;
    QDirIterator it(machine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString twin = copy + path.mid(machine.size());
        if (info.isSymLink()) {
            // The copy points where the original points.
            const QString target = info.symLinkTarget();
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(twin).constData()), 0);
            if (!QFileInfo::exists(target))
                expected << QStringLiteral("7|%1|").arg(path) << QStringLiteral("7|%1|").arg(twin);
            continue;
        }
        if (info.isDir()) {
            QDir().mkpath(twin);
            continue;
        }
        ASSERT_TRUE(QFile::copy(path, twin)) << path.toStdString();
        if (!path.endsWith(QLatin1String(".desktop"))) continue;
        ++entries;
        if (entryIsDead(path)) expected << QStringLiteral("7|%1|").arg(path) << QStringLiteral("7|%1|").arg(twin);
    }

    // Planted: a shell link, a desktop entry and a link whose targets are gone, and one bookmark.
    const QString gone = QString::fromStdString(box.tmpDir()) + QStringLiteral("/gone");
    const QString lnk = copy + QStringLiteral("/Planted.lnk");
    QFile f(lnk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(regscantest::shellLink("C:\\Programme\\Vx55Gone\\planted.exe"));
    f.close();
    const QString desktop = QString::fromStdString(
        box.writeFile("applications/vx55-planted.desktop",
                      "[Desktop Entry]\nType=Application\nName=Planted\nExec=" + gone.toStdString() + "/bin/planted %U\n"));
    const QString dangling = copy + QStringLiteral("/vx55-planted-link");
    ASSERT_EQ(::symlink(QFile::encodeName(gone + QStringLiteral("/planted.txt")).constData(), QFile::encodeName(dangling).constData()), 0);
    expected << QStringLiteral("7|%1|").arg(lnk) << QStringLiteral("7|%1|").arg(desktop) << QStringLiteral("7|%1|").arg(dangling);

    const QString present = QString::fromStdString(box.writeFile("Dokumente/da.txt", "x"));
    const QString removedHref = QUrl::fromLocalFile(gone + QStringLiteral("/bericht.odt")).toString(QUrl::FullyEncoded);
    const QString xbel = QString::fromStdString(box.dataHome()) + QStringLiteral("/recently-used.xbel");
    box.writeFile(xbel.toStdString(),
                  "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n <bookmark href=\"" +
                      QUrl::fromLocalFile(present).toString(QUrl::FullyEncoded).toStdString() + "\"/>\n <bookmark href=\"" +
                      removedHref.toStdString() + "\"/>\n <bookmark href=\"https://example.org/x\"/>\n</xbel>\n");
    expected << QStringLiteral("5|%1|%2").arg(xbel, removedHref);

    vx::base::TProfileIniFile ini(QString::fromStdString(box.tmpDir()) + QStringLiteral("/Rirozere.ini"));
    ini.WriteString(QStringLiteral("SCE0"), QStringLiteral("name"), machine);
    ini.WriteString(QStringLiteral("SCE1"), QStringLiteral("name"), copy);
    session.FiniFile = &ini;
    const TCheckTable landed = LandedChecks();
    QVector<TScanSession::TCategoryRow> rows;
    for (int category : {catMostRecentlyUsed, catObsoleteStartMenu, catProgramShortcuts}) {
        ASSERT_TRUE(bool(landed[size_t(category)])) << category;
        rows.append({category, true, true});
    }
    session.RunCategories(rows, landed);

    QStringList found;
    for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
        if (const TScannedItemData* d = session.gridScanResult.Item(r))
            found << QStringLiteral("%1|%2|%3").arg(d->SymbolIndex).arg(d->sCompletePath, d->sValueName);
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected) << entries << " desktop entries";
    EXPECT_GT(entries, 0);
}
