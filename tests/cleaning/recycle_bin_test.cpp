// The cleaning of a recycle-bin node on real bins: the home Trash, a volume's .Trash-<uid> on an
// ext4 image, a Windows bin on an NTFS image; as root, as an ordinary user, and as root in a bin
// whose owner planted links. The wipe is a real overwrite-and-delete; for the volumes the proof is
// the image itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/file_deletion.h"
#include "cleaning/recycle_bin.h"
#include "filetools/rec_bin_reader.h"
#include "platform/trash.h"
#include "platform/volumes.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/link_race.h"
#include "tests/support/ntfs_loop_volume.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using vx::cleaning::CleanRecycleBin;
using vx::cleaning::TRecycleBinCleanResult;

namespace {

const std::string kMarker = "VX-BIN-MARKER-7f3a91";

// The window as the cleaning sees it: rows are kept, the wipe overwrites and deletes for real.
class TBinHost : public vx::cleaning::IRecycleBinHost {
public:
    void AddLogRow(const QString& Text, int ImageIndex, int Kind) override {
        Rows << Text;
        if (Kind == 2) Errors << Text;
        if (ImageIndex == vx::cleaning::BinLogImage) ImageRows << Text;
        if (CancelOnRow.size() && Text.startsWith(CancelOnRow)) Cancel = true;
    }
    void ShredFileList(QStringList& Files, int64_t) override {
        ++WipeCalls;
        while (!Files.isEmpty()) {
            if (WipeBudget == 0) {
                ShredderCancel = true;
                return;
            }
            if (WipeBudget > 0) --WipeBudget;
            vx::base::OverwriteAndDeleteFile(Files.takeLast());
        }
    }
    bool CancelRequested() override { return Cancel; }
    bool ShredderCanceled() override { return ShredderCancel; }

    QStringList Rows, Errors, ImageRows;
    QString CancelOnRow;
    bool Cancel = false, ShredderCancel = false;
    int WipeBudget = -1, WipeCalls = 0;
};

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file as a file manager leaves it in a freedesktop Trash: data in files/, record in info/.
void trashItem(const std::string& trash, const std::string& name, const std::string& original) {
    write(trash + "/info/" + name + ".trashinfo",
          "[Trash Info]\nPath=" + vx::platform::trashInfoEncodePath(original) +
              "\nDeletionDate=2024-05-06T07:08:09\n");
}

// Names, sizes and contents below a folder, links as their targets' text.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (entry.is_symlink()) out[path] = "->" + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) out[path] = vxtest::readFile(path);
        else out[path] = "dir";
    }
    return out;
}

QString root(const std::string& mountPoint) { return QString::fromStdString(mountPoint) + "/"; }

// An ext4 image whose top holds the user's .Trash-<uid>, or (Home) that holds the user's data
// folder and so the home Trash: the cleaning never reaches a bin of the machine itself.
struct TrashVolume {
    vxtest::VolumeImage volume{vxtest::ImageFs::Ext4, 16 << 20};
    std::string trash;
    std::unique_ptr<vxtest::ScopedEnv> dataHome;
    explicit TrashVolume(bool Home) {
        if (!volume.ok()) return;
        if (Home) {
            const std::string data = volume.mountPoint() + "/home/.local/share";
            fs::create_directories(data);
            dataHome = std::make_unique<vxtest::ScopedEnv>("XDG_DATA_HOME", data);
            trash = vx::platform::homeTrashPath();
        } else {
            trash = volume.mountPoint() + "/.Trash-" + std::to_string(geteuid());
        }
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        chmod(trash.c_str(), 0700);
    }
    QString drive() const { return QString::fromStdString(volume.mountPoint()) + "/"; }
};

std::string bigMarkerFile(int copies) {
    std::string text;
    for (int i = 0; i < copies; ++i) text += kMarker + "\n";
    return text;
}

}  // namespace

// The bar: a user's .Trash-<uid> on an ext4 image with a file and a full folder. A simulation
// reports and changes nothing; the real run leaves the marker nowhere on the image and no record.
TEST(RecycleBinClean, Ext4TrashLeavesNoTraceOnTheImage) {
    VX_SKIP_UNLESS_MOUNT();
    TrashVolume bins(false);
    vxtest::VolumeImage& volume = bins.volume;
    ASSERT_TRUE(volume.ok()) << volume.error();
    const std::string trash = bins.trash;
    write(trash + "/files/brief.txt", bigMarkerFile(300));
    write(trash + "/files/Ordner/a.txt", bigMarkerFile(200));
    write(trash + "/files/Ordner/tief/b.txt", bigMarkerFile(500));
    trashItem(trash, "brief.txt", "/home/anna/brief.txt");
    trashItem(trash, "Ordner", "/home/anna/Ordner");
    chmod(trash.c_str(), 0700);
    sync();
    ASSERT_TRUE(vxtest::fileContains(volume.image(), kMarker)) << "the marker reached the image";

    const auto before = snapshot(trash);
    vx::filetools::TRbReader reader;
    TBinHost simulated;
    const TRecycleBinCleanResult preview = CleanRecycleBin(simulated, reader, root(volume.mountPoint()), true);
    EXPECT_EQ(preview.Items, 2);
    EXPECT_EQ(simulated.WipeCalls, 0);
    EXPECT_EQ(snapshot(trash), before) << "a simulation changes nothing";
    EXPECT_TRUE(simulated.Rows.contains(QString::fromStdString("Datei erkannt: " + trash + "/files/Ordner")));
    EXPECT_TRUE(simulated.Rows.contains("Datei Ursprung: orig=/home/anna/brief.txt"));
    EXPECT_EQ(simulated.ImageRows, (QStringList{"Leere Papierkorb: Start", "Leere Papierkorb: Ende"}));

    TBinHost host;
    const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, root(volume.mountPoint()), false);
    EXPECT_EQ(run.Removed, 2);
    EXPECT_TRUE(host.Errors.isEmpty()) << host.Errors.join("\n").toStdString();
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info")) << "the records went with their data";

    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(vxtest::fileContains(volume.image(), kMarker)) << "the marker is nowhere on the image";
}

// One bin with the awkward items: a link to a folder outside (the target stays whole), an item
// whose data is gone (only its record), and a folder with a file that cannot be wiped (it stays
// with its record and an error row, while the rest of the bin goes).
TEST(RecycleBinClean, LinksMissingDataAndUnwipableItems) {
    VX_SKIP_UNLESS_MOUNT();
    TrashVolume bins(true);
    ASSERT_TRUE(bins.volume.ok()) << bins.volume.error();
    const std::string trash = bins.trash;
    const std::string outside = vxtest::Sandbox::current().makeDir("outside");
    write(outside + "/keep.txt", "keep me");
    write(trash + "/files/plain.txt", "plain");
    trashItem(trash, "plain.txt", "/x/plain.txt");
    fs::create_directories(trash + "/files");
    fs::create_directory_symlink(outside, trash + "/files/verweis");
    trashItem(trash, "verweis", "/x/verweis");
    fs::create_directories(trash + "/files/inner");
    fs::create_directory_symlink(outside, trash + "/files/inner/link");
    write(trash + "/files/inner/data.txt", "data");
    trashItem(trash, "inner", "/x/inner");
    trashItem(trash, "weg.txt", "/x/weg.txt");  // its data is gone already
    write(trash + "/files/gesperrt/offen.txt", "held open");
    write(trash + "/files/gesperrt/frei.txt", "free");
    trashItem(trash, "gesperrt", "/x/gesperrt");
    write(trash + "/directorysizes", "4 1700000000 inner\n9 1700000000 gesperrt\n3 1700000000 fremd%20name\n");
    // Another process holding the file open keeps it from being overwritten.
    const int held = open((trash + "/files/gesperrt/offen.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    vx::filetools::TRbReader reader;
    TBinHost host;
    const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, bins.drive(), false);
    close(held);

    EXPECT_EQ(run.Items, 5);
    EXPECT_EQ(run.Removed, 4);
    EXPECT_EQ(run.Kept, 1);
    EXPECT_EQ(vxtest::readFile(outside + "/keep.txt"), "keep me") << "no link was followed";
    for (const char* goneEntry : {"files/plain.txt", "files/verweis", "files/inner", "info/plain.txt.trashinfo",
                                  "info/verweis.trashinfo", "info/inner.trashinfo", "info/weg.txt.trashinfo",
                                  "files/gesperrt/frei.txt"})
        EXPECT_FALSE(exists(trash + "/" + goneEntry)) << goneEntry;
    EXPECT_TRUE(host.Rows.contains(QString::fromStdString("Datei erkannt: " + trash + "/files/weg.txt")));
    EXPECT_EQ(vxtest::readFile(trash + "/files/gesperrt/offen.txt"), "held open");
    EXPECT_TRUE(exists(trash + "/info/gesperrt.trashinfo")) << "the record stays with the data it describes";
    EXPECT_EQ(vxtest::readFile(trash + "/directorysizes"), "9 1700000000 gesperrt\n3 1700000000 fremd%20name\n")
        << "the size cache forgets the folders that left";
    ASSERT_EQ(host.Errors.size(), 1);
    EXPECT_TRUE(host.Errors[0].contains("gesperrt"));
    EXPECT_TRUE(host.Rows.contains("Leere Papierkorb: Ende"));
}

// A cancel before the emptying wipes nothing and writes no closing row; a cancel inside the wipe
// keeps every item that was not wiped, with its record.
TEST(RecycleBinClean, CancelKeepsWhatWasNotWiped) {
    VX_SKIP_UNLESS_MOUNT();
    TrashVolume bins(false);
    ASSERT_TRUE(bins.volume.ok()) << bins.volume.error();
    const std::string trash = bins.trash;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        write(trash + "/files/" + name, name);
        trashItem(trash, name, std::string("/x/") + name);
    }
    const auto before = snapshot(trash);
    vx::filetools::TRbReader reader;

    TBinHost early;
    early.CancelOnRow = "Papierkorb: 3 Einträge";
    EXPECT_TRUE(CleanRecycleBin(early, reader, bins.drive(), false).Cancelled);
    EXPECT_EQ(early.WipeCalls, 0);
    EXPECT_FALSE(early.Rows.contains("Leere Papierkorb: Ende"));
    EXPECT_EQ(snapshot(trash), before);

    TBinHost midway;
    midway.WipeBudget = 1;
    EXPECT_TRUE(CleanRecycleBin(midway, reader, bins.drive(), false).Cancelled);
    int left = 0;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const bool data = exists(trash + "/files/" + name);
        left += data;
        EXPECT_TRUE(exists(trash + "/info/" + std::string(name) + ".trashinfo")) << name << ": no record goes on a cancel";
    }
    EXPECT_EQ(left, 2);
}

// A drive without a bin of the user: the rows of the walk with a count of 0 and the end row; a
// path that is no fixed drive says so.
TEST(RecycleBinClean, DriveWithoutBinAndUnknownDrive) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 8 << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    vx::filetools::TRbReader reader;
    TBinHost host;
    CleanRecycleBin(host, reader, root(volume.mountPoint()), false);
    EXPECT_TRUE(host.Rows.contains("Anzahl Papierkörbe 0"));
    EXPECT_TRUE(host.Rows.contains("Leere Papierkorb: Ende"));
    EXPECT_TRUE(host.Errors.isEmpty());

    TBinHost unknown;
    CleanRecycleBin(unknown, reader, root(volume.mountPoint() + "/nirgends"), false);
    EXPECT_EQ(unknown.Errors.size(), 1);
}

// Bins that fail their check or cannot be read stay as they are, with error rows; the other bins
// of the drive are still cleaned.
TEST(RecycleBinClean, DamagedBinsStayAndTheOthersRun) {
    VX_SKIP_UNLESS_MOUNT();
    TrashVolume bins(false);
    ASSERT_TRUE(bins.volume.ok()) << bins.volume.error();
    vx::filetools::TRbReader reader;
    const std::string old = bins.volume.mountPoint() + "/Recycler/" + reader.GetCurrentUserSid().toStdString();
    QByteArray header(20, '\0');
    header[12] = 123;  // no record size of an index
    QByteArray record(280, '\0');
    record.replace(0, 8, "C:\\a.doc");
    record[260] = 1;
    record[264] = 2;
    write(old + "/INFO2", (header + record).toStdString());
    write(old + "/DC1.doc", "kept");
    write(old + "/INFO", std::string(20 + 100, '\0'));  // cut short: cannot be read
    write(bins.trash + "/files/weg.txt", "weg");
    trashItem(bins.trash, "weg.txt", "/x/weg.txt");

    TBinHost host;
    const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, bins.drive(), false);
    EXPECT_EQ(run.Bins, 3);
    EXPECT_EQ(run.Removed, 1);
    EXPECT_TRUE(host.Rows.contains(QString::fromStdString(old + "/INFO2: record size unexpected")));
    ASSERT_EQ(host.Errors.size(), 2) << host.Errors.join("\n").toStdString();
    EXPECT_EQ(host.Errors[0].toStdString(), "Fehler: " + old + "/INFO2 Strukturen sind ungültig");
    EXPECT_TRUE(host.Errors[1].startsWith(QString::fromStdString("Fehler: " + old + "/INFO:")));
    for (const char* name : {"INFO2", "INFO", "DC1.doc"}) EXPECT_TRUE(exists(old + "/" + name)) << name;
    EXPECT_FALSE(exists(bins.trash + "/files/weg.txt"));
    EXPECT_TRUE(host.Rows.contains("Leere Papierkorb: Ende"));
}

// A Windows bin on NTFS: the "$R" data (a file and a folder) and their "$I" files.
TEST(RecycleBinClean, WindowsBinOnNtfs) {
    VX_SKIP_UNLESS_NTFS();
    VX_SKIP_UNLESS_ROOT();
    vxtest::NtfsLoopVolume volume(16 << 20);
    ASSERT_TRUE(volume.ok()) << volume.why;
    vx::filetools::TRbReader reader;
    const std::string bin = volume.mountPoint + "/$Recycle.Bin/" + reader.GetCurrentUserSid().toStdString();
    const auto index = [](const std::string& path) {
        QByteArray data(28 + 2 * (int(path.size()) + 1), '\0');
        data[0] = 2;
        for (size_t i = 0; i < path.size(); ++i) data[28 + 2 * int(i)] = path[i];
        return std::string(data.constData(), size_t(data.size()));
    };
    write(bin + "/$RAB12.txt", bigMarkerFile(400));
    write(bin + "/$IAB12.txt", index("C:\\Users\\anna\\a.txt"));
    write(bin + "/$RCD34/inner/b.txt", bigMarkerFile(400));
    write(bin + "/$ICD34", index("C:\\Users\\anna\\Ordner"));
    sync();
    ASSERT_TRUE(vxtest::fileContains(volume.image, kMarker)) << "the marker reached the image";

    TBinHost host;
    const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, root(volume.mountPoint), false);
    EXPECT_EQ(run.Removed, 2);
    EXPECT_TRUE(host.Errors.isEmpty()) << host.Errors.join("\n").toStdString();
    EXPECT_TRUE(host.Rows.contains("Datei Ursprung: orig=C:\\Users\\anna\\a.txt"));
    EXPECT_TRUE(fs::is_empty(bin));
    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(vxtest::fileContains(volume.image, kMarker));
}

// A FAT volume (through fusefat) shares its bins with every user: the "$R"/"$I" pair, and the
// data file of an old index record with the index once it lists nothing else that stays.
TEST(RecycleBinClean, SharedBinsOnFat) {
    VX_SKIP_UNLESS_ROOT();
    VX_SKIP_UNLESS_FUSEFAT();
    vxtest::FuseFatMount volume;
    ASSERT_TRUE(volume.ok()) << volume.error();
    const std::string top = volume.mountPoint(), image = volume.image();

    QByteArray index(544, '\0');
    index[0] = 1;
    const std::string original = "E:\\k.txt";
    for (size_t i = 0; i < original.size(); ++i) index[24 + 2 * int(i)] = original[i];
    write(top + "/$RECYCLE.BIN/$IK7.TXT", std::string(index.constData(), size_t(index.size())));
    write(top + "/$RECYCLE.BIN/$RK7.TXT", bigMarkerFile(300));
    QByteArray info2(20, '\0');
    info2[12] = char(280 & 0xFF);
    info2[13] = char(280 >> 8);
    for (const auto& [path, number] : {std::pair<std::string, char>{"E:\\alt.doc", 4}, {"E:\\neu.doc", 5}}) {
        QByteArray record(280, '\0');
        for (size_t i = 0; i < path.size(); ++i) record[int(i)] = path[i];
        record[260] = number;
        record[264] = 4;  // drive E
        info2 += record;
    }
    write(top + "/RECYCLED/INFO2", std::string(info2.constData(), size_t(info2.size())));
    write(top + "/RECYCLED/DE4.doc", bigMarkerFile(300));
    write(top + "/RECYCLED/DE5.doc", "held open");
    sync();
    ASSERT_TRUE(vxtest::fileContains(image, kMarker)) << "the marker reached the image";

    // While one item of the old index stays, the index that names it stays too.
    vx::filetools::TRbReader reader;
    const int held = open((top + "/RECYCLED/DE5.doc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    TBinHost first;
    const TRecycleBinCleanResult partly = CleanRecycleBin(first, reader, root(top), false);
    close(held);
    EXPECT_EQ(partly.Bins, 2);
    EXPECT_EQ(partly.Removed, 2);
    EXPECT_EQ(partly.Kept, 1);
    for (const char* name : {"$RECYCLE.BIN/$IK7.TXT", "$RECYCLE.BIN/$RK7.TXT", "RECYCLED/DE4.doc"})
        EXPECT_FALSE(exists(top + "/" + name)) << name;
    EXPECT_TRUE(exists(top + "/RECYCLED/DE5.doc"));
    EXPECT_TRUE(exists(top + "/RECYCLED/INFO2"));

    TBinHost second;
    EXPECT_EQ(CleanRecycleBin(second, reader, root(top), false).Removed, 2) << "both records, one of them gone already";
    EXPECT_TRUE(second.Errors.isEmpty()) << second.Errors.join("\n").toStdString();
    EXPECT_FALSE(exists(top + "/RECYCLED/DE5.doc"));
    EXPECT_FALSE(exists(top + "/RECYCLED/INFO2")) << "the index goes with its last item";
    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(vxtest::fileContains(image, kMarker));
    EXPECT_FALSE(vxtest::fileContains(image, "E:\\alt.doc")) << "no original path is left in an index";
}

// An ordinary user cleans the own bin on a volume; root, working for a user who planted links in
// that bin, wipes the bin's own files and leaves the links' targets whole.
TEST(RecycleBinClean, OrdinaryUserAndRootInAHostileBin) {
    VX_SKIP_UNLESS_ROOT();
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const uid_t user = vxtest::kNobody;
    const std::string trash = volume.mountPoint() + "/.Trash-" + std::to_string(user);
    write(trash + "/files/own.txt", "own");
    trashItem(trash, "own.txt", "/home/u/own.txt");
    for (const auto& entry : fs::recursive_directory_iterator(trash)) lchown(entry.path().c_str(), user, user);
    lchown(trash.c_str(), user, user);
    chmod(trash.c_str(), 0700);
    ASSERT_TRUE(vxtest::letOthersReach(volume.mountPoint()));

    const auto asUser = vxtest::runAsUser(user, [&] {
        vx::filetools::TRbReader reader;
        TBinHost host;
        const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, root(volume.mountPoint()), false);
        return std::to_string(run.Removed) + "/" + std::to_string(host.Errors.size());
    });
    ASSERT_TRUE(asUser.ran);
    EXPECT_EQ(asUser.output, "1/0");
    EXPECT_FALSE(exists(trash + "/files/own.txt"));
    EXPECT_FALSE(exists(trash + "/info/own.txt.trashinfo"));

    // The user plants links to root's files, as items and inside an item's folder.
    const std::string secret = volume.mountPoint() + "/root-only";
    write(secret + "/geheim.txt", "root's data");
    chmod(secret.c_str(), 0700);
    const auto planted = vxtest::runAsUser(user, [&] {
        fs::create_symlink(secret + "/geheim.txt", trash + "/files/datei");
        fs::create_directory(trash + "/files/ordner");
        fs::create_directory_symlink(secret, trash + "/files/ordner/weiter");
        std::ofstream(trash + "/files/ordner/echt.txt") << "user data";
        for (const char* name : {"datei", "ordner"})
            std::ofstream(trash + "/info/" + name + ".trashinfo") << "[Trash Info]\nPath=/x/" << name << "\n";
        return std::string("ok");
    });
    ASSERT_EQ(planted.output, "ok");

    vxtest::ScopedEnv invoking("VELLUMTREX_INVOKING_UID", std::to_string(user));
    vx::filetools::TRbReader reader;
    TBinHost host;
    const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, root(volume.mountPoint()), false);
    EXPECT_EQ(run.Removed, 2);
    EXPECT_EQ(vxtest::readFile(secret + "/geheim.txt"), "root's data");
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
}

// An item whose data the user cannot reach (a folder closed to them on the way) may still hold
// it: it is not taken for gone, so its record stays and an error row says so.
TEST(RecycleBinClean, DataBehindAClosedFolderIsNotTakenForGone) {
    VX_SKIP_UNLESS_ROOT();
    const std::string closed = vxtest::Sandbox::current().makeDir("verschlossen");
    write(closed + "/daten.txt", "still here");
    chmod(closed.c_str(), 0700);
    const std::string records = vxtest::Sandbox::current().makeDir("eintraege");
    write(records + "/daten.txt.trashinfo", "[Trash Info]\nPath=/home/u/daten.txt\n");
    lchown((records + "/daten.txt.trashinfo").c_str(), vxtest::kNobody, vxtest::kNobody);
    lchown(records.c_str(), vxtest::kNobody, vxtest::kNobody);
    ASSERT_TRUE(vxtest::letOthersReach(records));

    struct ClosedReader : vx::app::IRecycleBinReader {
        std::string data, record;
        QString GetCurrentUserSid() override { return "S-1-22-1-65534"; }
        QStringList ListRecycleBinDrives() override { return {"/bin-drive/"}; }
        QList<vx::app::TRecycleBinInfo> ListRecycleBins(const QString&, const QString&) override {
            return {{"/bin-drive/.Trash-65534", "S-1-22-1-65534"}};
        }
        QList<vx::app::TRecycleBinItemInfo> ListItems(const vx::app::TRecycleBinInfo&) override {
            return {{QString::fromStdString(data), "/home/u/daten.txt", QString::fromStdString(record), false}};
        }
        bool CheckIndexes(const vx::app::TRecycleBinInfo&, QStringList&) override { return true; }
    } reader;
    reader.data = closed + "/daten.txt";
    reader.record = records + "/daten.txt.trashinfo";

    const auto asUser = vxtest::runAsUser(vxtest::kNobody, [&] {
        TBinHost host;
        const TRecycleBinCleanResult run = CleanRecycleBin(host, reader, "/bin-drive/", false);
        return std::to_string(run.Removed) + "/" + std::to_string(run.Kept) + "/" + std::to_string(host.Errors.size());
    });
    ASSERT_TRUE(asUser.ran);
    EXPECT_EQ(asUser.output, "0/1/1");
    EXPECT_EQ(vxtest::readFile(closed + "/daten.txt"), "still here");
    EXPECT_TRUE(exists(records + "/daten.txt.trashinfo")) << "the record stays with the data it describes";
}

// The bin's owner swaps an item's folder for a link to root's folder, over and over, while root
// cleans the bin: nothing of root's changes, whatever moment the swap hits.
TEST(RecycleBinClean, AFolderSwappedForALinkLeadsNowhereOutside) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::LinkSwapRace race("binrace");
    ASSERT_TRUE(race.ok());
    const std::vector<std::string> files = {"a.txt", "tief/b.txt", "tief/noch/c.txt"};
    for (const std::string& file : files) race.putOutside(file);

    // The bin as the reader would list it: the one folder item with its record.
    struct OneItemReader : vx::app::IRecycleBinReader {
        std::string folder, record;
        QString GetCurrentUserSid() override { return "S-1-22-1-65534"; }
        QStringList ListRecycleBinDrives() override { return {"/bin-drive/"}; }
        QList<vx::app::TRecycleBinInfo> ListRecycleBins(const QString&, const QString&) override {
            return {{"/bin-drive/.Trash-65534", "S-1-22-1-65534"}};
        }
        QList<vx::app::TRecycleBinItemInfo> ListItems(const vx::app::TRecycleBinInfo&) override {
            return {{QString::fromStdString(folder), "/home/u/sub", QString::fromStdString(record), false}};
        }
        bool CheckIndexes(const vx::app::TRecycleBinInfo&, QStringList&) override { return true; }
    } reader;
    reader.folder = race.sub();
    reader.record = vxtest::Sandbox::current().writeFile("info/sub.trashinfo", "[Trash Info]\nPath=/home/u/sub\n");

    race.start();
    for (int round = 0; round < 40; ++round) {
        // An item wiped whole leaves the bin: the owner deletes a new one of that name.
        struct stat st {};
        if (lstat(race.sub().c_str(), &st) != 0) {
            ASSERT_EQ(mkdir(race.sub().c_str(), 0755), 0);
            ASSERT_EQ(chown(race.sub().c_str(), vxtest::kNobody, vxtest::kNobody), 0);
            vxtest::Sandbox::current().writeFile("info/sub.trashinfo", "[Trash Info]\nPath=/home/u/sub\n");
        }
        for (const std::string& file : files) ASSERT_TRUE(race.putInside(file));
        TBinHost host;
        CleanRecycleBin(host, reader, "/bin-drive/", false);
    }
    const long swaps = race.stop();
    EXPECT_EQ(race.outsideChanges(), "") << swaps << " swaps";
}
