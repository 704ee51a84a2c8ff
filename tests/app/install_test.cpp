// Where the programs lie: in the build tree and in an installation every program, the wiping
// library and the style files share one folder, in which the programs find each other (the
// sibling lookup and the context menu's helper lookup join that folder and a name) and their
// library, also after the installed folder was moved.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/profile_ini_file.h"
#include "base/task_types.h"
#include "shell/ext/shred_shl_ext.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"

namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// What became of a started program: the file the loader mapped for a library, or how the program
// ended before that.
struct Start {
    std::string mapped;  // path of the mapped library; empty when the program ended first
    std::string ended;   // exit code and output when it ended
};

std::string mappedFile(qint64 pid, const std::string& soname) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path != std::string::npos && line.size() > soname.size() &&
            line.compare(line.size() - soname.size() - 1, std::string::npos, "/" + soname) == 0)
            return line.substr(path);
    }
    return {};
}

// Starts the program on the offscreen platform, waits until the loader has mapped the library into
// it or it has ended, and ends it.
Start startAndStop(const std::string& program, const QStringList& args, const std::string& soname) {
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), args);
    Start start;
    if (!process.waitForStarted(10000)) {
        start.ended = "could not be started";
        return start;
    }
    QElapsedTimer clock;
    clock.start();
    while (start.mapped.empty() && !process.waitForFinished(20) && clock.elapsed() < 30000)
        start.mapped = mappedFile(process.processId(), soname);
    if (process.state() == QProcess::NotRunning) {
        start.ended = "exit " + std::to_string(process.exitCode()) + ": " +
                      process.readAll().toStdString();
    } else {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

// The file the dynamic loader takes for `soname` when it starts `program`.
// The search path the file's dynamic section names (runpath or rpath), as readelf shows it.
std::string runpathOf(const std::string& file) {
    const auto elf = vxtest::runCommand({"readelf", "-d", file});
    for (const char* kind : {"Library runpath: [", "Library rpath: ["}) {
        const size_t at = elf.output.find(kind);
        if (at == std::string::npos) continue;
        const size_t from = at + std::strlen(kind);
        return elf.output.substr(from, elf.output.find(']', from) - from);
    }
    return "(none)";
}

std::string loadedLibrary(const std::string& program, const std::string& soname) {
    const auto ldd = vxtest::runCommand({"ldd", program});
    const size_t at = ldd.output.find(soname + " => ");
    if (at == std::string::npos) return "(not listed) " + ldd.output;
    const size_t from = at + soname.size() + 4;
    return ldd.output.substr(from, ldd.output.find(' ', from) - from);
}

TEST(ProgramFolder, TheBuiltProgramsLieInOneFolderWithTheirLibraryAndStyles) {
    const std::string folder = folderOf(VX_QUILLMARK);
    EXPECT_EQ(folderOf(VX_CLICKWARDEN), folder);
    EXPECT_EQ(folderOf(loadedLibrary(VX_CLICKWARDEN, "libVudevare64.so.8")), folder);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder) + "/Themes/Windows10 Dark.vsf"));
}

TEST(Installation, InstalledProgramsFindEachOtherAndTheirLibraryWhereverTheFolderLies) {
    const auto& box = vxtest::Sandbox::current();
    const std::string prefix = box.makeDir("prefix");
    const auto install =
        vxtest::runCommand({VX_CMAKE_COMMAND, "--install", VX_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const std::string folder = prefix + "/" + VX_INSTALL_SUBDIR;
    for (const char* program : {"Quillmark", "Clickwarden", "VXShredderShellHost"})
        EXPECT_TRUE(isExecutableFile(folder + "/" + program)) << program;
    EXPECT_TRUE(isExecutableFile(folder + "/ver64/Quillmark_64")) << "the stored build";
    EXPECT_EQ(runpathOf(folder + "/ver64/Quillmark_64"), "$ORIGIN")
        << "the stored build finds its library beside itself only";
    for (const char* file : {"libVudevare64.so.8", "libVXShredderShellExt.so",
                             "ver64/libVudevare64.so.8", "dupfinderextensions.bin",
                             "Themes/Windows10 Dark.vsf", "Themes/Windows10 Clear Day.vsf"})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "/" + file)).isFile()) << file;
    EXPECT_EQ(resolved(prefix + "/bin/Quillmark"), resolved(folder + "/Quillmark"));
    // The desktop file the windows name (docks match the launcher entry's progress with it).
    const std::string desktop =
        vxtest::readFile(prefix + "/share/applications/vellumtrex-quillmark.desktop");
    EXPECT_NE(desktop.find("Exec=\"" + prefix + "/bin/Quillmark\"\n"), std::string::npos) << desktop;

    // The installed main program, started through its link, records its real folder; the sibling
    // lookup and the context menu's helper lookup find the installed helper there.
    QProcess main;
    main.setProcessEnvironment(offscreen());
    main.start(QString::fromStdString(prefix + "/bin/Quillmark"), {"-HIDE"});
    ASSERT_TRUE(main.waitForStarted(10000));
    const QString ini =
        QString::fromStdString(box.dataHome()) + "/VXQuillmark/Rirozere.ini";
    QElapsedTimer clock;
    clock.start();
    while (vx::base::TProfileIniFile(ini).ReadString("Access", "Crash", "") != "1" &&
           clock.elapsed() < 30000 && main.state() == QProcess::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(main.state(), QProcess::Running) << main.readAllStandardError().toStdString();
    main.terminate();  // the end of the session saves, and with it the program's folder
    ASSERT_TRUE(main.waitForFinished(20000));

    const std::string rootDir = vx::base::GetRootDir(vx::base::taShredder).toStdString();
    EXPECT_EQ(rootDir, folder + "/");
    EXPECT_TRUE(isExecutableFile(rootDir + "Clickwarden")) << rootDir;
    if (vxtest::isRoot()) {  // only an administrator's start records it for the whole machine
        std::string helper;
        ASSERT_TRUE(vx::shell::CShredderShlExt::GetClickwardenPath(helper));
        EXPECT_EQ(helper, folder + "/Clickwarden");
    }

    // The helper starts with the installed library (a list that cannot be read only brings up a
    // message), from a copy of the folder moved elsewhere, as a portable copy lies, and from the
    // installed folder: nothing of the build tree is needed.
    const std::string moved = box.makeDir("stick") + "/Rirozere";
    ASSERT_EQ(std::rename(folder.c_str(), moved.c_str()), 0);
    for (const std::string& at : {moved, folder}) {
        SCOPED_TRACE(at);
        if (at == folder) {
            ASSERT_EQ(std::rename(moved.c_str(), folder.c_str()), 0);
        }
        const Start run = startAndStop(at + "/Clickwarden", {"/nowhere/VXS1.tmp"},
                                       "libVudevare64.so.8.0.0");
        EXPECT_EQ(run.mapped, at + "/libVudevare64.so.8.0.0") << run.ended;
    }
}

}  // namespace
