#include "filetools/file_scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tests/filetools/scan_support.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;
using vxtest::ScanLog;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::vector<QString> sorted(std::vector<QString> v) {
    std::sort(v.begin(), v.end());
    return v;
}

size_t indexOf(const std::vector<QString>& v, const char* name) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), QString::fromUtf8(name)) - v.begin());
}

// root/{a.txt, .hidden, Beta.log, ro.txt (read-only), sub/{b.dat, deep/c.txt}}
class ScannerTree : public ::testing::Test {
  protected:
    void SetUp() override {
        vxtest::EnsureQtApp();
        const auto& box = vxtest::Sandbox::current();
        root = box.makeDir("tree");
        box.writeFile(root + "/a.txt", "aaa");
        box.writeFile(root + "/.hidden", "h");
        box.writeFile(root + "/Beta.log", "beta!");
        chmod(box.writeFile(root + "/ro.txt", "ro").c_str(), 0444);
        box.writeFile(root + "/sub/b.dat", "bbbb");
        box.writeFile(root + "/sub/deep/c.txt", "cc");
    }

    ScanLog scan(TFileAttributes attributes, const QString& files = QStringLiteral("*"),
                 const QString& dir = {}) {
        TBaseScanner scanner;
        ScanLog log;
        vxtest::Attach(scanner, log);
        scanner.SetScanStrategy(ssSpecifiedDir);
        scanner.SetDirectory(dir.isEmpty() ? q(root) : dir);
        scanner.SetAttributes(attributes);
        scanner.SetFiles(files);
        EXPECT_TRUE(vxtest::RunScan(scanner));
        EXPECT_FALSE(scanner.InProcess());
        EXPECT_EQ(log.doneCalls, 1);
        EXPECT_EQ(log.doneCount, static_cast<int64_t>(log.found.size()));
        EXPECT_FALSE(log.offMainThread);
        failed = scanner.ScanFailed();
        error = scanner.ScanError();
        return log;
    }

    std::string root;
    bool failed = false;
    QString error;
};

}  // namespace

TEST_F(ScannerTree, AttributeRulesReportWhatTheyName) {
    const std::vector<QString> files{".hidden", "Beta.log", "a.txt", "b.dat", "c.txt", "ro.txt"};
    std::vector<QString> everything = files;
    everything.insert(everything.end(), {"deep", "sub"});
    struct Case {
        const char* what;
        TFileAttributes rule;
        std::vector<QString> names;
    } cases[] = {
        {"any file", {tfaAnyFile}, files},
        {"any file and folders", {tfaAnyFile, tfaDirectory}, everything},
        {"archive (the default)", {tfaArchive}, files},
        {"read-only", {tfaReadOnly}, {"ro.txt"}},
        {"hidden", {tfaHidden}, {".hidden"}},
        {"hidden and archive", {tfaHidden, tfaArchive}, {".hidden"}},
        {"folders only, each once", {tfaDirectory}, {"deep", "sub"}},
        {"empty rule: every entry once", {}, everything},
    };
    for (const Case& c : cases) {
        ScanLog log = scan(c.rule);
        EXPECT_EQ(sorted(log.names()), sorted(c.names)) << c.what;
        EXPECT_FALSE(failed) << c.what;
    }
}

TEST_F(ScannerTree, FoldersComeBeforeTheirContentsWithPathsAsFormed) {
    ScanLog log = scan({tfaAnyFile, tfaDirectory});
    const auto names = log.names();
    EXPECT_LT(indexOf(names, "sub"), indexOf(names, "b.dat"));
    EXPECT_LT(indexOf(names, "deep"), indexOf(names, "c.txt"));
    EXPECT_EQ(log.announced,
              (std::vector<QString>{q(root), q(root + "/sub"), q(root + "/sub/deep")}));
    EXPECT_EQ(log.find("a.txt")->path, q(root));
    EXPECT_EQ(log.find("c.txt")->path, q(root + "/sub/deep"));
    EXPECT_EQ(log.find("a.txt")->size, 3);
    EXPECT_EQ(log.find("sub")->size, 0);
    EXPECT_EQ(log.doneSize, 3 + 1 + 5 + 2 + 4 + 2);
    EXPECT_EQ(log.find("a.txt")->attr & 0x3F, 0x20);
    EXPECT_EQ(log.find("sub")->attr & 0x3F, 0x10);
    EXPECT_EQ(log.find("ro.txt")->attr & 0x3F, 0x21);
    EXPECT_EQ(log.find(".hidden")->attr & 0x3F, 0x22);

    // A folder text with a trailing "/" keeps it for its own entries only.
    log = scan({tfaAnyFile}, QStringLiteral("*"), q(root + "/"));
    EXPECT_EQ(log.find("a.txt")->path, q(root + "/"));
    EXPECT_EQ(log.find("b.dat")->path, q(root + "/sub"));
}

TEST_F(ScannerTree, MasksAndRecursion) {
    ScanLog log = scan({tfaAnyFile}, QStringLiteral("[a-c]*"));
    EXPECT_EQ(sorted(log.names()), (std::vector<QString>{"Beta.log", "a.txt", "b.dat", "c.txt"}));
    log = scan({tfaAnyFile}, QStringLiteral(";"));
    EXPECT_TRUE(log.found.empty());
    EXPECT_EQ(log.announced.size(), 3u);

    TBaseScanner scanner;
    vxtest::Attach(scanner, log = {});
    scanner.SetScanStrategy(ssSpecifiedDir);
    scanner.SetDirectory(q(root));
    scanner.SetAttributes({tfaAnyFile});
    scanner.SetRecursive(false);
    ASSERT_TRUE(vxtest::RunScan(scanner));
    EXPECT_EQ(sorted(log.names()),
              (std::vector<QString>{".hidden", "Beta.log", "a.txt", "ro.txt"}));
    EXPECT_EQ(log.announced, std::vector<QString>{q(root)});
}

TEST_F(ScannerTree, ErrorsEndTheWalkAndTheOwnerLearnsWhy) {
    // An unclosed "[" ends the walk before it starts; the end is still announced.
    ScanLog log = scan({tfaAnyFile}, QStringLiteral("*.txt;[ab"));
    EXPECT_TRUE(log.found.empty());
    EXPECT_TRUE(log.announced.empty());
    EXPECT_EQ(log.doneCount, 0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(error.contains(QStringLiteral("[ab"))) << error.toStdString();

    // What a callback raises ends the walk with its message.
    TBaseScanner scanner;
    vxtest::Attach(scanner, log = {});
    scanner.SetOnFileFound([&log](const QString& name, const QString&, int, int64_t, double) {
        log.found.push_back({name, {}, 0, 0, 0});
        throw std::runtime_error("Abbruch durch Test");
    });
    scanner.SetScanStrategy(ssSpecifiedDir);
    scanner.SetDirectory(q(root));
    scanner.SetAttributes({tfaAnyFile});
    ASSERT_TRUE(vxtest::RunScan(scanner));
    EXPECT_EQ(log.found.size(), 1u);
    EXPECT_EQ(log.doneCount, 1);
    EXPECT_TRUE(scanner.ScanFailed());
    EXPECT_EQ(scanner.ScanError(), QStringLiteral("Abbruch durch Test"));

    // The next walk starts sound.
    scanner.SetOnFileFound({});
    ASSERT_TRUE(vxtest::RunScan(scanner));
    EXPECT_FALSE(scanner.ScanFailed());
    EXPECT_EQ(log.doneCount, 6);
}

TEST_F(ScannerTree, TimesOutsideTheDosRangeAreClampedAndTheWalkGoesOn) {
    auto setTime = [&](const char* name, const QDateTime& when) {
        struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    setTime("a.txt", QDateTime(QDate(1975, 5, 1), QTime(12, 0)));
    setTime("Beta.log", QDateTime(QDate(2200, 1, 1), QTime(0, 0)));
    setTime("ro.txt", QDateTime(QDate(2021, 6, 15), QTime(10, 20, 31)));
    ScanLog log = scan({tfaAnyFile});
    EXPECT_FALSE(failed);
    EXPECT_EQ(log.found.size(), 6u);
    using vx::base::EncodeDateTime;
    EXPECT_EQ(log.find("a.txt")->when, EncodeDateTime(1980, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(log.find("Beta.log")->when, EncodeDateTime(2107, 12, 31, 23, 59, 58, 0));
    EXPECT_EQ(log.find("ro.txt")->when, EncodeDateTime(2021, 6, 15, 10, 20, 30, 0));
}

TEST_F(ScannerTree, StopEndsTheFirstFolderAndAnnouncesTheRestOnce) {
    const auto& box = vxtest::Sandbox::current();
    const std::string f1 = box.makeDir("f1"), f2 = box.makeDir("f2"), f3 = box.makeDir("f3");
    for (int i = 0; i < 5; ++i) box.writeFile(f1 + "/x" + std::to_string(i), "x");
    box.writeFile(f2 + "/y", "y");
    box.writeFile(f3 + "/z", "z");

    TBaseScanner scanner;
    ScanLog log;
    vxtest::Attach(scanner, log);
    scanner.SetOnFileFound([&](const QString& name, const QString&, int, int64_t, double) {
        log.found.push_back({name, {}, 0, 0, 0});
        scanner.Stop();
    });
    scanner.SetScanStrategy(ssSpecifiedDir);
    scanner.SetDirectory(q(f1 + ";" + f2 + ";" + f3));
    scanner.SetAttributes({tfaAnyFile});
    ASSERT_TRUE(vxtest::RunScan(scanner));
    EXPECT_EQ(log.found.size(), 1u);
    EXPECT_EQ(log.announced, (std::vector<QString>{q(f1), q(f2), q(f3)}));
    EXPECT_EQ(log.doneCalls, 1);
    EXPECT_TRUE(log.inProcessAtDone);
    EXPECT_FALSE(scanner.InProcess());
    EXPECT_FALSE(scanner.ScanFailed());
}

TEST_F(ScannerTree, FolderListSkipsBlankSegments) {
    const auto& box = vxtest::Sandbox::current();
    const std::string d1 = box.makeDir("d1"), d2 = box.makeDir("d2");
    box.writeFile(d1 + "/eins", "1");
    box.writeFile(d2 + "/zwei", "2");
    ScanLog log = scan({tfaAnyFile}, QStringLiteral("*"), q(d1 + ";   ; " + d2 + " "));
    EXPECT_EQ(log.announced, (std::vector<QString>{q(d1), q(d2)}));
    EXPECT_EQ(log.names(), (std::vector<QString>{"eins", "zwei"}));
}

namespace {
class CountingScanner : public TBaseScanner {
  public:
    int files = 0, folders = 0;

  protected:
    void DoFileFound(const QString&, const QString&, int, int64_t, double) override { ++files; }
    void DoProcess(int64_t, int64_t, const QString&, int64_t, int64_t) override { ++folders; }
};
}  // namespace

TEST_F(ScannerTree, DerivedScannerHearsTheEventsByDefault) {
    CountingScanner scanner;
    scanner.SetScanStrategy(ssSpecifiedDir);
    scanner.SetDirectory(q(root));
    scanner.SetAttributes({tfaAnyFile});
    ASSERT_TRUE(vxtest::RunScan(scanner));
    EXPECT_EQ(scanner.files, 6);
    EXPECT_EQ(scanner.folders, 3);
}

TEST_F(ScannerTree, DestroyingTheScannerMidWalkEndsItQuietly) {
    const auto& box = vxtest::Sandbox::current();
    const std::string many = box.makeDir("many");
    for (int i = 0; i < 200; ++i) box.writeFile(many + "/f" + std::to_string(i), "x");
    auto scanner = std::make_unique<TBaseScanner>();
    ScanLog log;
    vxtest::Attach(*scanner, log);
    scanner->SetScanStrategy(ssSpecifiedDir);
    scanner->SetDirectory(q(many));
    scanner->SetAttributes({tfaAnyFile});
    scanner->Scan();
    // Only what is pending each time, so the pumping stops soon after the first entry.
    for (int i = 0; i < 1000000 && log.found.empty(); ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(log.found.empty());
    scanner.reset();
    const size_t seen = log.found.size();
    const int done = log.doneCalls;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(log.found.size(), seen);
    EXPECT_EQ(log.doneCalls, done);
    EXPECT_LT(seen, 200u);
}
