// The file and system checks the shredding features make before they touch a file.
#include "frame_api/file_checks.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "app/fm_main.h"
#include "base/string_list.h"
#include "platform/file_checks.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

QString sandboxFile(const std::string& rel, const std::string& content = "x") {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile(rel, content));
}

uint8_t kindOf(const QString& file, const QStringList* important = nullptr) {
    uint8_t kind = 99;
    EXPECT_TRUE(ClassifyProtectedFile(file, important != nullptr, important, kind));
    return kind;
}

mode_t modeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A relocatable ELF object with the named sections (each holding a little text).
std::string elfObject(const std::vector<std::string>& sections) {
    std::string names(1, '\0');
    std::vector<uint32_t> nameAt;
    for (const std::string& s : sections) {
        nameAt.push_back(uint32_t(names.size()));
        names += s + '\0';
    }
    const uint32_t strtabName = uint32_t(names.size());
    names += std::string(".shstrtab") + '\0';
    const std::string payload = "license=GPL";
    const size_t namesAt = sizeof(Elf64_Ehdr);
    const size_t payloadAt = namesAt + names.size();
    const size_t headersAt = (payloadAt + payload.size() + 7) / 8 * 8;
    std::string out(headersAt + (sections.size() + 2) * sizeof(Elf64_Shdr), '\0');

    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_REL;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_shoff = headersAt;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = uint16_t(sections.size() + 2);
    eh.e_shstrndx = uint16_t(sections.size() + 1);
    std::memcpy(out.data(), &eh, sizeof eh);
    std::memcpy(out.data() + namesAt, names.data(), names.size());
    std::memcpy(out.data() + payloadAt, payload.data(), payload.size());
    for (size_t i = 0; i <= sections.size(); ++i) {
        Elf64_Shdr sh{};
        if (i < sections.size()) {
            sh.sh_name = nameAt[i];
            sh.sh_type = SHT_PROGBITS;
            sh.sh_offset = payloadAt;
            sh.sh_size = payload.size();
        } else {
            sh.sh_name = strtabName;
            sh.sh_type = SHT_STRTAB;
            sh.sh_offset = namesAt;
            sh.sh_size = names.size();
        }
        std::memcpy(out.data() + headersAt + (i + 1) * sizeof(Elf64_Shdr), &sh, sizeof sh);
    }
    return out;
}

TEST(ProtectedFiles, KindsFollowTheFirstRuleThatHolds) {
    EXPECT_EQ(kindOf(sandboxFile("any/where/PAGEFILE.SYS")), pkSystem);
    EXPECT_EQ(kindOf(sandboxFile("x/hiberfil.sys")), pkSystem);
    EXPECT_EQ(kindOf(sandboxFile("mod/vxdemo.ko", elfObject({".text", ".modinfo"}))), pkDriver);
    EXPECT_EQ(kindOf(sandboxFile("mod/plain.o", elfObject({".text", ".data"}))), pkNone);

    uint8_t kind = 42;
    EXPECT_FALSE(ClassifyProtectedFile(
        QString::fromStdString(vxtest::Sandbox::current().makeDir("gone")) + "/missing", false,
        nullptr, kind));
    EXPECT_EQ(kind, pkNone);
}

TEST(ProtectedFiles, OnlyAFileDirectlyInTheSystemDriveRootIsKind3) {
    const std::string root = vxtest::Sandbox::current().makeDir("sysroot");
    SetSystemDriveRoot(QString::fromStdString(root));
    const uint8_t inRoot = kindOf(sandboxFile("sysroot/boot.ini"));
    const uint8_t below = kindOf(sandboxFile("sysroot/sub/boot.ini"));
    SetSystemDriveRoot(QStringLiteral("/"));
    EXPECT_EQ(inRoot, pkDriveRoot);
    EXPECT_EQ(below, pkNone);
}

TEST(ProtectedFiles, AnImportantFolderWithoutSeparatorCoversItsSubfoldersOnly) {
    const QString daten = QString::fromStdString(vxtest::Sandbox::current().makeDir("Daten"));
    const QStringList important{daten};
    EXPECT_EQ(kindOf(sandboxFile("Daten/Alt/a.txt"), &important), pkImportant);
    EXPECT_EQ(kindOf(sandboxFile("DatenNeu/a.txt"), &important), pkNone);
    EXPECT_EQ(kindOf(sandboxFile("Daten/Alt/b.txt")), pkNone);  // not asked for

    EXPECT_TRUE(PathInList({"/home/Anna"}, "/HOME/anna/", true));
    EXPECT_FALSE(PathInList({"/home/anna"}, "/home/anna/x/", true));
    EXPECT_FALSE(PathInList({}, "/", false));
}

TEST(ProtectedFiles, AnActiveSwapFileIsKind1) {
    const QString swap = sandboxFile("swap dir/swapfile");
    const std::string swaps = vxtest::Sandbox::current().writeFile(
        "swaps", "Filename\tType\tSize\tUsed\tPriority\n/dev/sda3 partition 1024 0 -2\n" +
                     vxtest::Sandbox::current().tmpDir() +
                     "/swap\\040dir/swapfile file 1024 0 -3\n");
    EXPECT_TRUE(vx::platform::isActiveSwapFile(QFile::encodeName(swap).toStdString(), swaps));
    EXPECT_FALSE(vx::platform::isActiveSwapFile(
        QFile::encodeName(sandboxFile("other")).toStdString(), swaps));
}

TEST(ProtectedFiles, TheRootFolderIsNeverAnImportantFolder) {
    vxtest::ScopedEnv data("XDG_DATA_HOME", "/");
    TfmMain frame;
    frame.BuildImportantPathes();
    EXPECT_FALSE(frame.FImportantPathes.isEmpty());
    for (const QString& folder : frame.FImportantPathes) {
        EXPECT_FALSE(folder.isEmpty());
        EXPECT_NE(QDir::cleanPath(folder), "/");
    }
}

TEST(FileChecks, ContentTypesByTheirFirstBytes) {
    struct Case {
        QByteArray header;
        const char* text;
        bool executable;
    } const cases[] = {
        {"mz\x90\0", "Anwendung/DLL/Treiber", true},
        {QByteArray("\x7F"
                    "ELF\x02\x01",
                    6),
         "Anwendung/DLL/Treiber", true},
        {"PK\x03\x04", "ZIP-Archiv", false},
        {"PK\x05\x06", "unbekannt", false},
        {"rar!", "RAR-Archiv", false},
        {"%PDF-1.7", "PDF-Dokument", false},
        {"\xD0\xCF\x11\xE0\xA1\xB1", "Office-Dokument", false},
        {"BMx", "Bild - BMP-Datei", false},
        {"\xFF\xD8\xFF\xE0", "Bild - JPG-Datei", false},
        {"GIF89a", "Bild - GIF-Datei", false},
        {"GIF87a", "unbekannt", false},
        {"\x89PNG\r\n", "Bild - PNG-Datei", false},
        {"[ZoneTransfer]", "System - Zonen Identifizierer", false},
        {"M", "unbekannt", false},
        {"", "unbekannt", false},
    };
    for (const Case& c : cases) {
        QString text = "vorher";
        bool executable = !c.executable;
        EXPECT_EQ(GuessContentType(text, c.header, executable), QString::fromUtf8(c.text));
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(executable, c.executable) << c.text;
    }
}

TEST(FileChecks, ValuesSortLargestFirstAndNonNumbersLast) {
    vx::base::TStringList list(QStringList{"a=10", "b=x", "c=200"});
    list.CustomSort([](const vx::base::TStringList& l, int i, int j) {
        return CompareValuesDescending(l, i, j);
    });
    EXPECT_EQ(list.ToQStringList(), QStringList({"c=200", "a=10", "b=x"}));
}

TEST(FileChecks, AReadOnlyFileHeldByAnotherProcessIsNotExclusiveAndStaysReadOnly) {
    const QString file = sandboxFile("held/readonly.txt", "data");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    QProcess holder;
    holder.setStandardInputFile(file);
    holder.start("sleep", {"30"});
    ASSERT_TRUE(holder.waitForStarted());
    EXPECT_FALSE(CanOpenExclusive(file));
    EXPECT_EQ(modeOf(file), 0444u);
    QString text;
    int code = 0;
    EXPECT_FALSE(CheckFileAccess(file, text, code));
    EXPECT_EQ(code, EBUSY);
    EXPECT_FALSE(text.isEmpty());

    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(CanOpenExclusive(file));
    EXPECT_EQ(modeOf(file), 0444u);  // put back although the open worked

    code = -7;
    EXPECT_FALSE(CheckFileAccess(file + ".fehlt", text, code));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(code, -7);
}

TEST(FileChecks, AnImmutableFileIsASystemFileAndKeepsTheFlagThroughTheProbe) {
    VX_SKIP_UNLESS_ROOT();
    const QString file = sandboxFile("immutable/sys.dat", "data");
    const QByteArray name = QFile::encodeName(file);
    int fd = ::open(name.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    if (!set) GTEST_SKIP() << "the sandbox's file system takes no immutable flag";
    EXPECT_TRUE(IsSystemFile(file));
    EXPECT_EQ(kindOf(file), pkSystem);
    EXPECT_TRUE(CanOpenExclusive(file));  // our own descriptor is closed: nobody holds it
    EXPECT_TRUE(IsSystemFile(file));
    fd = ::open(name.constData(), O_RDONLY);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
}

TEST(FileChecks, PathFormsAndTheProcess) {
    const QString file = sandboxFile("paths/a.txt");
    EXPECT_EQ(GetShortPathText(file), file);
    EXPECT_EQ(GetLongPathText(file), file);
    EXPECT_THROW(GetLongPathText(file + ".fehlt"), std::system_error);
    EXPECT_FALSE(IsInPrefetchFolder("/usr/prefetch/x.pf"));
    EXPECT_EQ(IsProcessElevated(), ::geteuid() == 0);
    QString domain, user;
    EXPECT_TRUE(GetCurrentUserAndDomain(domain, user));
    EXPECT_FALSE(user.isEmpty());
}

}  // namespace
