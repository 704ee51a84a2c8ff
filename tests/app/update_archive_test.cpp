// The checks of an update archive against what its entries claim about themselves.
#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <minizip/zip.h>

#include <fstream>
#include <string>

#include "app/frame/update_install.h"
#include "tests/support/sandbox.h"

using namespace vx::app;

namespace {

// One stored entry of `content`, whose headers then claim `declared` bytes.
QByteArray zipClaiming(const QString& file, const QByteArray& content, quint32 declared) {
    zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, "Quillmark", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    const auto patch = [&](const char* signature, int offset) {
        const qsizetype at = bytes.indexOf(QByteArray(signature, 4));
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = char((declared >> (8 * i)) & 0xff);
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    f.close();
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return bytes;
}

long virtualSizeKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return 0;
}

}  // namespace

// An archive of a hundred bytes that claims nearly a GiB for its entry is read as far as it really
// goes, within a small memory budget, and refused as damaged; so is one that holds more than it
// claims. The true size passes.
TEST(UpdateArchive, DeclaredSizesAreClaimsNotAllocations) {
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("archives"));
    struct Case { quint32 declared; bool sound; };
    for (const Case c : {Case{0x3ff00000u, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.declared);
        const QString file = folder + QStringLiteral("/claim-%1.zip").arg(c.declared);
        const QByteArray bytes = zipClaiming(file, "neu", c.declared);
        ASSERT_LT(bytes.size(), 200);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlim_t budget = rlim_t(virtualSizeKiB() + 256 * 1024) * 1024;
            const rlimit limit{budget, budget};
            setrlimit(RLIMIT_AS, &limit);
            const QString error = CheckUpdateArchive(file);
            _exit(error.isEmpty() ? 0 : error.contains(QStringLiteral("beschädigt")) ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the check died, signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.sound ? 0 : 1);
    }
}
