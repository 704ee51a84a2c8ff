// The scanner's path and registry routines: on a table of paths, on registry text imported into
// the sandbox's store, and on the machine's own programs against the shell.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

#include "regscan/scan_paths.h"
#include "tests/regscan/regscan_support.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::regscan;
using regscantest::importRegistry;
using regscantest::TableProbe;

namespace {

class PathTable : public ::testing::Test {
protected:
    void SetUp() override {
        probe.files = {"/win/system32/rundll32.exe", "/win/x.dll", "/c/program files/app/setup.exe",
                       "/c/tools/tool.exe", "/bin/prog", "/win/system32/notepad.exe"};
        probe.folders = {"/c/program files/app", "/c/tools", "/bin", "/win", "/win/system32"};
        importRegistry(QStringLiteral(
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe]\r\n"
            "@=\"C:\\\\Tools\\\\tool.exe\"\r\n"));
    }
    vxtest::ScopedEnv driveC{"VELLUMTREX_DRIVE_C", "/c"};
    TableProbe probe;
    TScopedPathProbe scoped{probe};
};

}  // namespace

TEST_F(PathTable, CommandTextsResolveToTheFileTheyStart) {
    struct Case {
        const char* text;
        const char* resolved;  // ResolveCommandPath, compared ignoring case
        bool exists;           // FileReferenceExists
    } cases[] = {
        {"rundll32.exe shell32.dll,Control_RunDLL", "/win/system32/rundll32.exe", true},
        {"%SystemRoot%\\x.dll,-5", "/win\\x.dll", true},
        {"tool", "C:\\Tools\\tool.exe", true},
        {"\\\\srv\\x", "\\\\srv\\x", false},
        {"\"C:\\Program Files\\App\\setup.exe\" /S", "C:\\PROGRAM FILES\\APP\\SETUP.EXE", true},
        {"/bin/prog -y", "/BIN/PROG", true},
        // A native path is cut at its switches, never at its own separators, and is rooted already.
        {"/bin/prog,-5", "/bin/prog", true},
        {"NOTEPAD.EXE", "/win/system32/notepad.exe", true},
        {"C:\\Gone\\gone.exe", "c:\\gone\\gone.exe", false},
        {"   ", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.resolved) {
            EXPECT_EQ(ResolveCommandPath(QString::fromUtf8(c.text)).compare(QString::fromUtf8(c.resolved), Qt::CaseInsensitive), 0)
                << ResolveCommandPath(QString::fromUtf8(c.text)).toStdString();
        }
        EXPECT_EQ(FileReferenceExists(QString::fromUtf8(c.text), 2), c.exists);
    }
}

TEST_F(PathTable, AnInvalidFolderPartEndsTheTestBeforeAnyLookUp) {
    probe.SearchCalls = probe.PathCalls = 0;
    EXPECT_FALSE(FileReferenceExists(QStringLiteral("C:\\a<b\\x.exe"), 2));
    EXPECT_EQ(probe.SearchCalls, 0);
    EXPECT_EQ(probe.PathCalls, 0);
}

TEST_F(PathTable, FoldersIconsAndSplitting) {
    EXPECT_TRUE(FolderReferenceExists(QStringLiteral("C:\\Tools\\gone.txt"), 2));
    EXPECT_FALSE(FolderReferenceExists(QStringLiteral("C:\\Gone\\x"), 2));
    EXPECT_TRUE(IconReferenceExists(QStringLiteral("%1")));
    EXPECT_TRUE(IconReferenceExists(QStringLiteral("@%SystemRoot%\\x.dll,-101")));
    QString file, args;
    EXPECT_TRUE(SplitCommandLine(QStringLiteral("\"C:\\Program Files\\App\\setup.exe\" /S"), file, args));
    EXPECT_EQ(file, QStringLiteral("C:\\PROGRAM FILES\\APP\\SETUP.EXE"));
    EXPECT_EQ(args, QStringLiteral("/S"));
    EXPECT_EQ(UnquotePath(QStringLiteral("\"C:\\a b\"")), QStringLiteral("C:\\a b"));
    EXPECT_EQ(UnquotePath(QStringLiteral("\"C:\\a b")), QStringLiteral("\"C:\\a b"));
}

TEST(OpenWith, AnExtensionKeyIsValidOnlyWithAChoiceAKnownClassOrARegisteredApplication) {
    importRegistry(QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Classes\\txtfile]\r\n"
        "[HKEY_CURRENT_USER\\Software\\Classes\\Applications\\known.exe]\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.abc\\OpenWithList]\r\n"
        "\"a\"=\"unknown.exe\"\r\n\"MRUList\"=\"OpenWith.exe\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.def\\UserChoice]\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.ghi\\OpenWithProgids]\r\n"
        "\"txtfile\"=hex(0):\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jkl\\OpenWithList]\r\n"
        "\"b\"=\"known.exe\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mno\\OpenWithList]\r\n"
        "\"b\"=\"C:\\\\Windows\\\\openwith.EXE\"\r\n"));
    const QString fileExts = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
    for (const auto& [ext, valid] : {std::pair{".abc", false}, std::pair{".def", true}, std::pair{".ghi", true},
                                     std::pair{".jkl", true}, std::pair{".mno", true}}) {
        SCOPED_TRACE(ext);
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(fileExts + QLatin1String(ext), false));
        EXPECT_EQ(HasValidOpenWith(reg), valid);
        EXPECT_TRUE(reg.CurrentPath().endsWith(QLatin1String(ext)));
    }
    EXPECT_TRUE(ProgIDExists(QStringLiteral("txtfile")));
    EXPECT_FALSE(ProgIDExists(QStringLiteral("nofile")));
}

// ---------------------------------------------------------------------------------------------
// The machine's own programs

namespace {

// Which of Names the shell finds with "command -v" (PATH as given).
QSet<QString> foundByShell(const QStringList& Names, const QString& Path) {
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), Path);
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                            QStringLiteral("while IFS= read -r n; do command -v -- \"$n\" >/dev/null 2>&1 "
                                                           "&& printf '%s\\n' \"$n\"; done")});
    shell.waitForStarted();
    shell.write(Names.join(QLatin1Char('\n')).toUtf8() + "\n");
    shell.closeWriteChannel();
    shell.waitForFinished(120000);
    QSet<QString> found;
    for (const QByteArray& line : shell.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) found.insert(QString::fromUtf8(line));
    return found;
}

QString fullPathOf(const QString& name, const QString& path) {
    if (name.startsWith(QLatin1Char('/'))) return name;
    return QStandardPaths::findExecutable(name, path.split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

QStringList desktopPrograms() {
    QStringList programs;
    QDirIterator it(QStringLiteral("/usr/share/applications"), {QStringLiteral("*.desktop")}, QDir::Files);
    while (it.hasNext()) {
        QSettings entry(it.next(), QSettings::IniFormat);
        const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec")).toString().trimmed();
        QString program = exec.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
        if (!program.isEmpty() && program != QLatin1String("env") && !program.contains(QLatin1Char('=')))
            programs << program;
    }
    return programs;
}

}  // namespace

TEST(RealPrograms, EveryProgramTheShellFindsIsFoundAndEveryRemovedOneIsMissing) {
    const QString path = qEnvironmentVariable("PATH");
    QStringList names = QDir(QStringLiteral("/usr/bin")).entryList(QDir::Files | QDir::System);
    names << desktopPrograms();
    names.removeDuplicates();
    const QSet<QString> found = foundByShell(names, path);
    ASSERT_GT(found.size(), 50) << "the machine's programs are not visible";
    QStringList missed;
    for (const QString& name : found) {
        const QString full = fullPathOf(name, path);
        if (!FileReferenceExists(name, 2)) missed << name;
        if (!full.isEmpty() && !FileReferenceExists(QLatin1Char('"') + full + QStringLiteral("\" --version"), 2))
            missed << QLatin1Char('"') + full + QStringLiteral("\" --version");
    }
    EXPECT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char(' ')).toStdString();

    // A copy of the programs' folder, then every program renamed away.
    const QString copy = QString::fromStdString(vxtest::Sandbox::current().makeDir("bin"));
    QStringList bare;
    for (const QString& name : found) {
        const QString base = QFileInfo(name).fileName();
        if (!QFile::link(fullPathOf(name, path), copy + QLatin1Char('/') + base)) continue;
        bare << base;
    }
    for (const QString& base : std::as_const(bare))
        ASSERT_TRUE(QFile::rename(copy + QLatin1Char('/') + base, copy + QStringLiteral("/.gone-") + base));
    vxtest::ScopedEnv onlyCopy("PATH", copy.toStdString());
    QStringList stillThere;
    for (const QString& base : std::as_const(bare)) {
        const QString full = copy + QLatin1Char('/') + base;
        if (FileReferenceExists(full, 2) || FileReferenceExists(QLatin1Char('"') + full + QStringLiteral("\" -x"), 2))
            stillThere << full;
        // The program's, the current, the system and the Windows folder are searched too, and a
        // folder counts as found: a name that lies there, as a file or a folder, is not gone.
        bool elsewhere = false;
        for (const QString& folder : {QCoreApplication::applicationDirPath(), QDir::currentPath(),
                                      QStringLiteral("/usr/lib"), QStringLiteral("/usr")})
            elsewhere = elsewhere || QFileInfo::exists(folder + QLatin1Char('/') + base);
        if (!elsewhere && FileReferenceExists(base, 2))
            stillThere << base;
    }
    EXPECT_TRUE(stillThere.isEmpty()) << stillThere.join(QLatin1Char(' ')).toStdString();
}

// A busy folder changes between look-ups: a re-cased name is still found while it is there,
// a name made after the folder was first read is found too, and a name gone is missing.
TEST(RecasedNames, AFolderThatChangesBetweenLookUpsAnswersForItsCurrentEntries) {
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("busy"));
    const auto touch = [&](const QString& name) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // The folder's time moves on for every change, also within one tick of the clock.
    int seconds = 0;
    const auto changed = [&] {
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + ++seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    };
    TPathProbe& probe = PathProbe();
    const QString lower = folder + QStringLiteral("/");
    touch(QStringLiteral("Alpha.TXT"));
    changed();
    EXPECT_TRUE(probe.FileExists(lower + QStringLiteral("alpha.txt")));
    EXPECT_FALSE(probe.FileExists(lower + QStringLiteral("beta.txt")));

    touch(QStringLiteral("Beta.TXT"));
    changed();
    EXPECT_TRUE(probe.FileExists(lower + QStringLiteral("alpha.txt")));
    EXPECT_TRUE(probe.FileExists(lower + QStringLiteral("beta.txt")));

    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/Alpha.TXT"), folder + QStringLiteral("/Gamma.TXT")));
    changed();
    EXPECT_FALSE(probe.FileExists(lower + QStringLiteral("alpha.txt")));
    EXPECT_TRUE(probe.FileExists(lower + QStringLiteral("GAMMA.txt")));
    EXPECT_TRUE(probe.FileExists(lower + QStringLiteral("BETA.txt")));

    // A name gone and made again as a folder answers as a folder.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Beta.TXT")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("BETA.txt")));
    changed();
    EXPECT_FALSE(probe.FileExists(lower + QStringLiteral("beta.txt")));
    EXPECT_TRUE(probe.DirectoryExists(lower + QStringLiteral("beta.txt")));
}
