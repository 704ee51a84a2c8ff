// The task list "Schedule8.dat" and one-click task files: records back to back, byte for byte.
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "base/in_out_error.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"

using namespace vx::tasks;
using vx::base::EInOutError;
using vx::base::TShredderTask;

namespace {

TShredderTask record(const QString& uid) {
    TShredderTask t{};
    t.Aktiv = 1;
    t.Auftrag = vx::base::taShredder;
    t.ShutDown = 1;
    t.Ausfuehrungszeit = 45678.75;
    t.Zeitplan = vx::base::tfWeekly;
    t.SetBeschreibung(QStringLiteral("Wöchentlich aufräumen"));
    t.SetKommando(QStringLiteral(R"("Freispeicher | C:\",Online)"));
    t.SetUID(uid);
    return t;
}

QString file(const std::string& name) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + name);
}

std::string bytesOf(const std::string& name) {
    return vxtest::readFile(vxtest::Sandbox::current().tmpDir() + "/" + name);
}

std::u16string units(const std::string& bytes, size_t offset, size_t count) {
    std::u16string text(count, u'\0');
    std::memcpy(text.data(), bytes.data() + offset, count * 2);
    return text;
}

}  // namespace

TEST(TaskFiles, AListRoundTripsByteForByteAtItsOffsets) {
    const std::vector<TShredderTask> tasks = {record("A"), record("B"), record("shutdown")};
    SaveTaskList(file("Schedule8.dat"), tasks);
    const std::string bytes = bytesOf("Schedule8.dat");
    ASSERT_EQ(bytes.size(), 3u * 6264);
    const std::string second = bytes.substr(6264, 6264);
    EXPECT_EQ(second[0], 1);
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[2], 1);
    double when = 0;
    std::memcpy(&when, second.data() + 8, 8);
    EXPECT_EQ(when, 45678.75);
    EXPECT_EQ(second[16], 3);
    EXPECT_EQ(units(second, 18, 22), std::u16string(u"Wöchentlich aufräumen") + u'\0');
    EXPECT_EQ(units(second, 540, 3), u"\"Fr");
    EXPECT_EQ(units(second, 5742, 2), std::u16string(u"B") + u'\0');

    std::vector<TShredderTask> read;
    LoadTaskList(file("Schedule8.dat"), read);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&read[i], &tasks[i], 6264), 0) << i;
}

TEST(TaskFiles, TextsAreCutSoTheirTerminatorAlwaysFits) {
    TShredderTask t{};
    t.SetBeschreibung(QString(300, 'b'));
    t.SetKommando(QString(3000, 'k'));
    t.SetUID(QString(300, 'u'));
    WriteTaskFile(file("cut.qmt"), t);
    const TShredderTask back = ReadTaskFile(file("cut.qmt"));
    EXPECT_EQ(back.BeschreibungText(), QString(260, 'b'));
    EXPECT_EQ(back.KommandoText(), QString(2600, 'k'));
    EXPECT_EQ(back.UIDText(), QString(260, 'u'));
}

TEST(TaskFiles, ListsOfAnyLength) {
    std::vector<TShredderTask> read;
    LoadTaskList(file("fehlt.dat"), read);
    EXPECT_TRUE(read.empty());
    vxtest::Sandbox::current().writeFile("leer.dat", "");
    LoadTaskList(file("leer.dat"), read);
    EXPECT_TRUE(read.empty());

    SaveTaskList(file("zwei.dat"), {record("1"), record("2")});
    std::ofstream(file("zwei.dat").toStdString(), std::ios::binary | std::ios::app)
        << std::string(100, 'x');
    EXPECT_THROW(LoadTaskList(file("zwei.dat"), read), EInOutError);
    ASSERT_EQ(read.size(), 2u) << "the complete records before the broken tail stay read";
    EXPECT_EQ(read[1].UIDText(), "2");
}

TEST(TaskFiles, AOneClickFileIsItsFirstRecordReadOnly) {
    const TShredderTask t = record("shutdown");
    std::string bytes(reinterpret_cast<const char*>(&t), sizeof t);
    const std::string path = vxtest::Sandbox::current().writeFile("lang.qmt", bytes + std::string(736, 'z'));
    ::chmod(path.c_str(), 0444);
    const TShredderTask read = ReadTaskFile(QString::fromStdString(path));
    EXPECT_EQ(std::memcmp(&read, &t, sizeof t), 0);

    vxtest::Sandbox::current().writeFile("kurz.qmt", bytes.substr(0, 6263));
    EXPECT_THROW(ReadTaskFile(file("kurz.qmt")), EInOutError);
    EXPECT_THROW(ReadTaskFile(file("fehlt.qmt")), EInOutError);
}

TEST(TaskFiles, WritingReplacesALinkInsteadOfWritingThroughIt) {
    const std::string target = vxtest::Sandbox::current().writeFile("fremd.txt", "unberührt");
    ASSERT_EQ(::symlink(target.c_str(), file("Schedule8.dat").toStdString().c_str()), 0);
    SaveTaskList(file("Schedule8.dat"), {record("1")});
    EXPECT_EQ(vxtest::readFile(target), "unberührt");
    EXPECT_EQ(bytesOf("Schedule8.dat").size(), 6264u);
}
