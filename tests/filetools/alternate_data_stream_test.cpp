#include "filetools/alternate_data_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/file_deletion.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string rawValue(const std::string& path, const std::string& name) {
    char buffer[70000];
    ssize_t n = lgetxattr(path.c_str(), ("user." + name).c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
}

bool hasRaw(const std::string& path, const std::string& name) {
    return lgetxattr(path.c_str(), ("user." + name).c_str(), nullptr, 0) >= 0;
}

void setRaw(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(lsetxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0)
        << std::strerror(errno);
}

std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += {c, '\0'};
    return out;
}

class StreamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = vxtest::Sandbox::current().writeFile("streams/datei.txt", "Inhalt");
        if (lsetxattr(file.c_str(), "user.probe", "x", 1, 0) != 0)
            GTEST_SKIP() << "extended attributes refused here: " << std::strerror(errno);
        lremovexattr(file.c_str(), "user.probe");
    }
    std::string file;
};

}  // namespace

TEST_F(StreamsTest, ListingShowsNamedStreamsWithSizeAndFirstBytes) {
    TMpuADS ads(q(file));
    EXPECT_TRUE(ads.DataStreamNames().empty());

    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    const std::string longName(125, 'L');
    setRaw(file, "Zone.Identifier", zone);
    setRaw(file, "leer", "");
    setRaw(file, longName, "kurz");
    TADSObjectArray streams = ads.DataStreamNames();
    ASSERT_EQ(streams.size(), 2u);
    const TADSObject* z = nullptr;
    const TADSObject* l = nullptr;
    for (const TADSObject& s : streams) {
        if (s.StreamName == QStringLiteral(":Zone.Identifier")) z = &s;
        if (s.StreamName == QLatin1Char(':') + q(longName)) l = &s;
    }
    ASSERT_TRUE(z && l);
    EXPECT_EQ(z->StreamSize, static_cast<int64_t>(zone.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(z->StreamContents.data()), 12),
              zone.substr(0, 12));
    EXPECT_EQ(l->StreamSize, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l->StreamContents.data()), 12),
              std::string("kurz") + std::string(8, '\0'));

    // UTF-8 names come back as they are.
    setRaw(file, "Größe", "1");
    bool found = false;
    for (const TADSObject& s : ads.DataStreamNames())
        found |= s.StreamName == QStringLiteral(":Größe");
    EXPECT_TRUE(found);
}

TEST_F(StreamsTest, AFileThatCannotBeExaminedRaisesErrnoAndText) {
    TMpuADS ads(q(file + ".fehlt"));
    try {
        ads.DataStreamNames();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::to_string(ENOENT) + ": Datei oder Verzeichnis nicht gefunden");
    }
}

TEST_F(StreamsTest, WriteReadDeleteAndShorterRewrite) {
    TMpuADS ads(q(file));
    ads.WriteDataStream(QStringLiteral("notiz"), QStringLiteral("Hallo Welt"));
    EXPECT_EQ(rawValue(file, "notiz"), utf16("Hallo Welt"));
    EXPECT_EQ(ads.ReadDataStream(QStringLiteral(":notiz"), 20), QStringLiteral("Hallo Welt"));
    EXPECT_EQ(ads.ReadDataStream(QStringLiteral(":notiz"), 4), QStringLiteral("Ha"));

    // The whole value is replaced: nothing of the longer one stays behind.
    ads.WriteDataStream(QStringLiteral("notiz"), QStringLiteral("Hi"));
    EXPECT_EQ(rawValue(file, "notiz"), utf16("Hi"));

    ads.DeleteDataStream(QStringLiteral("notiz"));
    EXPECT_FALSE(hasRaw(file, "notiz"));
    EXPECT_THROW(ads.DeleteDataStream(QStringLiteral("notiz")), std::runtime_error);
}

TEST_F(StreamsTest, ReadingAMissingStreamCreatesNothing) {
    TMpuADS ads(q(file));
    EXPECT_EQ(ads.ReadDataStream(QStringLiteral(":gibtsnicht"), 10), QString());
    EXPECT_FALSE(hasRaw(file, "gibtsnicht"));
    EXPECT_TRUE(ads.DataStreamNames().empty());
    EXPECT_EQ(TMpuADS(q(file + ".fehlt")).ReadDataStream(QStringLiteral(":x"), 10), QString());
}

TEST_F(StreamsTest, BinaryStreamsAreTakenWholeOrNotAtAll) {
    const auto& box = vxtest::Sandbox::current();
    TMpuADS ads(q(file));
    const std::string binary("\x00\x01\xFF\x00zwei", 8);
    ads.WriteBinaryStream(QStringLiteral("bin"), q(box.writeFile("src/klein.bin", binary)));
    EXPECT_EQ(rawValue(file, "bin"), binary);

    const std::string big = box.writeFile("src/gross.bin", std::string(100 * 1024, 'G'));
    EXPECT_THROW(ads.WriteBinaryStream(QStringLiteral("gross"), q(big)), std::runtime_error);
    EXPECT_FALSE(hasRaw(file, "gross"));
    EXPECT_EQ(rawValue(file, "bin"), binary);
    // A text beyond what the volume takes is refused the same way.
    EXPECT_THROW(ads.WriteDataStream(QStringLiteral("text"), QString(40 * 1024, QLatin1Char('T'))),
                 std::runtime_error);
    EXPECT_FALSE(hasRaw(file, "text"));
    // Beyond one ext4 block: taken whole where the volume has room for it, else not at all.
    const QString mid(6000, QLatin1Char('M'));
    try {
        ads.WriteDataStream(QStringLiteral("mittel"), mid);
        EXPECT_EQ(rawValue(file, "mittel"), utf16(mid.toStdString()));
    } catch (const std::runtime_error&) {
        EXPECT_FALSE(hasRaw(file, "mittel"));
    }
}

TEST_F(StreamsTest, WritesNeverGoThroughALink) {
    const auto& box = vxtest::Sandbox::current();
    const std::string linked = box.makeDir("verlinkt");
    ASSERT_EQ(symlink((box.tmpDir() + "/streams").c_str(), (linked + "/ordner").c_str()), 0);
    TMpuADS ads(q(linked + "/ordner/datei.txt"));
    EXPECT_THROW(ads.WriteDataStream(QStringLiteral("s"), QStringLiteral("x")), std::runtime_error);
    EXPECT_FALSE(hasRaw(file, "s"));
}

TEST_F(StreamsTest, TheStreamPathIsTheOneTheWipeTakes) {
    TMpuADS ads(q(file));
    ads.WriteDataStream(QStringLiteral("geheim"), QStringLiteral("Kennwort"));
    const QString streamPath = q(file) + QStringLiteral(":geheim");
    ASSERT_TRUE(vx::base::WipeFileOfSize(streamPath, 16, 1, true));
    EXPECT_FALSE(hasRaw(file, "geheim"));
    EXPECT_EQ(vxtest::readFile(file), "Inhalt");
}

TEST(StreamsNtfs, AStreamWrittenHereIsANamedNtfsStream) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string file =
        vxtest::Sandbox::current().writeFile(image.mountPoint() + "/a.txt", "data");
    TMpuADS(q(file)).WriteDataStream(QStringLiteral("Zone.Identifier"), QStringLiteral("ZoneId=3"));
    ASSERT_TRUE(image.unmount());

    // Mounted so that streams are reached as "file:stream", the way Windows names them.
    const std::string point = vxtest::Sandbox::current().makeDir("ntfs-windows");
    auto mounted =
        vxtest::runCommand({"ntfs-3g", "-o", "streams_interface=windows", image.image(), point});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    const std::string stream = vxtest::readFile(point + "/a.txt:Zone.Identifier");
    vxtest::runCommand({"umount", point});
    EXPECT_EQ(stream, utf16("ZoneId=3"));
    ASSERT_TRUE(image.mount());
    TADSObjectArray streams = TMpuADS(q(file)).DataStreamNames();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].StreamName, QStringLiteral(":Zone.Identifier"));
}
