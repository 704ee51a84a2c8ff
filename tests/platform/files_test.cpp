#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/extents.h"
#include "platform/streams.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

TEST(Files, UnbufferedWriterTakesAnyBufferLengthAndPosition) {
    const auto& box = vxtest::Sandbox::current();
    std::vector<std::string> folders = {box.tmpDir()};
    struct stat shm {};
    if (stat("/dev/shm", &shm) == 0 && access("/dev/shm", W_OK) == 0) folders.push_back("/dev/shm");
    for (const auto& folder : folders) {
        const std::string path = folder + "/vx-unbuffered-" + std::to_string(getpid());
        File f;
        ASSERT_TRUE(f.open(path, O_RDWR | O_CREAT | O_TRUNC, WriteMode::Unbuffered)) << errorText(f.lastError());
        // Unaligned source, odd length, then an odd position: all must land as written.
        std::string text(5003, 'a');
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(f.writeAll(text.data() + 1, 5002)) << folder;
        ASSERT_TRUE(f.seek(7, SEEK_SET));
        ASSERT_TRUE(f.writeAll("XYZ", 3));
        ASSERT_TRUE(f.flush());
        EXPECT_EQ(f.size(), 5002);
        char back[16] = {};
        ASSERT_TRUE(f.seek(5, SEEK_SET));
        ASSERT_EQ(f.read(back, 6), 6);
        EXPECT_EQ(std::string(back, 6), std::string("ghXYZl")) << folder;
        f.close();
        unlink(path.c_str());
    }
}

TEST(Files, OtherHandlesAreSeen) {
    const std::string path = vxtest::Sandbox::current().writeFile("offen.txt", "x");
    File mine;
    ASSERT_TRUE(mine.open(path, O_RDWR));
    EXPECT_EQ(otherHandlesOpen(mine.fd()), OpenByOthers::No);

    int second = open(path.c_str(), O_RDONLY);
    ASSERT_GE(second, 0);
    EXPECT_EQ(otherHandlesOpen(mine.fd()), OpenByOthers::Yes);
    File unshared;
    EXPECT_FALSE(unshared.openUnshared(path, O_RDWR));
    EXPECT_EQ(unshared.lastError(), ETXTBSY);
    EXPECT_FALSE(unshared.isOpen());
    close(second);
    EXPECT_EQ(otherHandlesOpen(mine.fd()), OpenByOthers::No);

    // Another process.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(path.c_str(), O_RDONLY);
        char c = fd >= 0 ? '1' : '0';
        (void)!write(pipefd[1], &c, 1);
        pause();  // holds the file open until killed
        _exit(0);
    }
    close(pipefd[1]);
    char ready = 0;
    ASSERT_EQ(read(pipefd[0], &ready, 1), 1);
    ASSERT_EQ(ready, '1');
    EXPECT_EQ(otherHandlesOpen(mine.fd()), OpenByOthers::Yes);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipefd[0]);
    EXPECT_EQ(otherHandlesOpen(mine.fd()), OpenByOthers::No);
}

TEST(Files, AttributesFromModeNameAndAllocation) {
    const auto& box = vxtest::Sandbox::current();
    FileAttributes a;
    int error = 0;
    EXPECT_FALSE(readFileAttributes(box.tmpDir() + "/fehlt", a, &error));
    EXPECT_EQ(error, ENOENT);

    std::string readOnly = box.writeFile("nurlesen.txt", "r");
    chmod(readOnly.c_str(), 0444);
    ASSERT_TRUE(readFileAttributes(readOnly, a));
    EXPECT_TRUE(a.regular);
    EXPECT_TRUE(a.readOnly);
    EXPECT_FALSE(a.hidden);
    EXPECT_TRUE(setAttributesNormal(readOnly));
    ASSERT_TRUE(readFileAttributes(readOnly, a));
    EXPECT_FALSE(a.readOnly);

    ASSERT_TRUE(readFileAttributes(box.writeFile(".versteckt", "h"), a));
    EXPECT_TRUE(a.hidden);
    ASSERT_TRUE(readFileAttributes(box.tmpDir(), a));
    EXPECT_TRUE(a.directory);

    std::string sparse = box.tmpDir() + "/loechrig.bin";
    int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "x", 1, 4 << 20), 1);
    fsync(fd);
    close(fd);
    ASSERT_TRUE(readFileAttributes(sparse, a));
    EXPECT_TRUE(a.sparse);
    EXPECT_EQ(a.size, (4u << 20) + 1);

    struct tm expected {};
    time_t t = fixedShredTime();
    localtime_r(&t, &expected);
    EXPECT_EQ(expected.tm_year, 80);
    EXPECT_EQ(expected.tm_yday, 0);
    EXPECT_EQ(expected.tm_hour, 0);
    EXPECT_TRUE(setFileTimes(sparse, t));
    struct stat st {};
    stat(sparse.c_str(), &st);
    EXPECT_EQ(st.st_mtime, t);
}

TEST(Files, NtfsDosAttributesAreReadAndCleared) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    std::string path = vxtest::Sandbox::current().writeFile(image.mountPoint() + "/sys.txt", "s");
    uint32_t attrib = 0x1 | 0x2 | 0x4 | 0x20;  // read-only, hidden, system, archive
    ASSERT_EQ(setxattr(path.c_str(), "system.ntfs_attrib", &attrib, sizeof attrib, 0), 0);
    FileAttributes a;
    ASSERT_TRUE(readFileAttributes(path, a));
    EXPECT_TRUE(a.readOnly);
    EXPECT_TRUE(a.hidden);
    EXPECT_TRUE(a.system);
    EXPECT_TRUE(setAttributesNormal(path));
    ASSERT_TRUE(readFileAttributes(path, a));
    EXPECT_FALSE(a.readOnly);
    EXPECT_FALSE(a.hidden);
    EXPECT_FALSE(a.system);
}

TEST(Streams, NamedStreamsAreUserAttributes) {
    const std::string path = vxtest::Sandbox::current().writeFile("stroeme.txt", "main");
    int error = 0;
    if (!writeNamedStream(path, "Zone.Identifier", "[ZoneTransfer]", 14, &error))
        GTEST_SKIP() << "no user extended attributes here: " << errorText(error);
    ASSERT_TRUE(writeNamedStream(path, "leer", "", 0));
    setxattr(path.c_str(), "trusted.other", "t", 1, 0);  // not a stream (may fail for non-root)

    std::vector<NamedStream> streams;
    ASSERT_TRUE(listNamedStreams(path, streams));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].name, "Zone.Identifier");
    EXPECT_EQ(streams[0].size, 14u);
    EXPECT_EQ(streams[1].name, "leer");
    EXPECT_EQ(streams[1].size, 0u);

    // Too large for the volume: an error, never a cut value.
    std::string huge(70000, 'h');
    EXPECT_FALSE(writeNamedStream(path, "riesig", huge.data(), huge.size(), &error));
    std::string value;
    EXPECT_FALSE(readNamedStream(path, "riesig", value));

    // Overwriting keeps the length; bytes past the end are taken and dropped.
    NamedStreamTarget target;
    ASSERT_TRUE(target.open(path, "Zone.Identifier"));
    EXPECT_EQ(target.size(), 14u);
    std::string pattern(4096, '\xFF');
    EXPECT_EQ(target.write(pattern.data(), pattern.size()), 4096);
    ASSERT_TRUE(readNamedStream(path, "Zone.Identifier", value));
    EXPECT_EQ(value, std::string(14, '\xFF'));
    ASSERT_TRUE(target.seek(-4096, SEEK_CUR));
    char back[4] = {};
    EXPECT_EQ(target.read(back, 4), 4);
    EXPECT_EQ(std::string(back, 4), std::string(4, '\xFF'));
    ASSERT_TRUE(target.remove());
    ASSERT_TRUE(listNamedStreams(path, streams));
    EXPECT_EQ(streams.size(), 1u);
    EXPECT_FALSE(readNamedStream(path, "Zone.Identifier", value, &error));
    EXPECT_EQ(error, ENODATA);
}

TEST(Extents, PhysicalOffsetsPointAtTheDataOnTheDevice) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string path = image.mountPoint() + "/daten.bin";
    std::string content;
    for (int block = 0; block < 3; ++block) content += std::string(4096, static_cast<char>('A' + block));
    int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // A hole, then one more block: two extents.
    ASSERT_EQ(pwrite(fd, content.data(), 4096, 1 << 20), 4096);

    std::vector<Extent> extents;
    ASSERT_EQ(readExtents(fd, 0, 8192, extents), ExtentStatus::Ok);  // flushes delayed allocation
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].logical, 0u);
    EXPECT_EQ(extents[0].length, 3u * 4096);
    EXPECT_EQ(extents[1].logical, 1u << 20);
    EXPECT_TRUE(extents[1].last);
    // Batches continue where the last one ended.
    std::vector<Extent> rest;
    ASSERT_EQ(readExtents(fd, extents[0].logical + extents[0].length, 1, rest), ExtentStatus::Ok);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].logical, 1u << 20);

    std::vector<DataRange> ranges;
    ASSERT_TRUE(readDataRanges(fd, ranges));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].offset, 0u);
    EXPECT_EQ(ranges[0].length, 3u * 4096);
    EXPECT_EQ(ranges[1].offset, 1u << 20);
    close(fd);

    // The loop device's image holds the file's bytes at the physical offsets.
    int img = open(image.image().c_str(), O_RDONLY);
    ASSERT_GE(img, 0);
    std::string seen(3 * 4096, '\0');
    ASSERT_EQ(pread(img, seen.data(), seen.size(), static_cast<off_t>(extents[0].physical)),
              static_cast<ssize_t>(seen.size()));
    close(img);
    EXPECT_EQ(seen, content);
}

TEST(Extents, FuseWithoutABlockDeviceCannotTell) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string path = vxtest::Sandbox::current().writeFile(image.mountPoint() + "/x.bin", std::string(20000, 'x'));
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<Extent> extents;
    // ntfs-3g on an image answers every block with 0: that must not read as "no data".
    EXPECT_EQ(readExtents(fd, 0, 8192, extents), ExtentStatus::Unsupported);
    close(fd);
}

// Whatever the kernel's copy does with a source (a plain file from its position, a pipe it refuses,
// a kernel file whose size reads 0), everything that is there arrives.
TEST(Files, CopyContentsTakesEverythingFromThePosition) {
    const auto& box = vxtest::Sandbox::current();
    std::string text(200000, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 251);
    const std::string source = box.writeFile("quelle.bin", text);
    auto copied = [&](int from) {
        const std::string target = box.tmpDir() + "/kopie.bin";
        unlink(target.c_str());
        const int to = open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(to, 0);
        EXPECT_EQ(copyContents(from, to), 0);
        std::string back(size_t(lseek(to, 0, SEEK_END)), '\0');
        EXPECT_EQ(pread(to, back.data(), back.size(), 0), ssize_t(back.size()));
        close(to);
        return back;
    };

    const int file = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(lseek(file, 1000, SEEK_SET), 1000);
    EXPECT_EQ(copied(file), text.substr(1000));
    close(file);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], text.data(), 4096), 4096);
    close(pipeFds[1]);
    EXPECT_EQ(copied(pipeFds[0]), text.substr(0, 4096));
    close(pipeFds[0]);

    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(status, 0);
    EXPECT_NE(copied(status).find("Pid:"), std::string::npos);
    close(status);
}
