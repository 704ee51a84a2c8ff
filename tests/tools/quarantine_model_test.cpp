// The quarantine viewer's model against sessions written by the store's own writer: restoring
// (whole sessions, case twins, existing targets, failures and the question after them), removing
// with and without overwriting, searching, the age clean-up, a broken index and the layout key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "base/profile_ini_file.h"
#include "base/quarantine_store.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tools/quarantine/quarantine_model.h"

using namespace vx::tools;
namespace fs = std::filesystem;

namespace {

std::string nat(const QString& path) { return QFile::encodeName(path).toStdString(); }
bool exists(const QString& path) { return fs::exists(fs::symlink_status(nat(path))); }
std::string contentOf(const QString& path) { return vxtest::readFile(nat(path)); }

class QuarantineModel : public ::testing::Test {
protected:
    QString root = QString::fromStdString(vxtest::Sandbox::current().makeDir("DFQuarantine"));
    QDateTime clock = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 42));
    TQuarantineModel model;
    int asked = 0;

    void SetUp() override {
        model.Settings.FQuarantinePath = root + "/";
        model.AskContinue = [this](const QString&) {
            ++asked;
            return TErrorAnswer::No;
        };
    }

    QString put(const std::string& rel, const std::string& content) {
        return QString::fromStdString(vxtest::Sandbox::current().writeFile(rel, content));
    }

    // A session of the store's writer; the originals go, as the duplicate finder removes them.
    QString session(QStringList files, bool removeOriginals = true) {
        std::atomic<bool> cancel{false};
        vx::base::QuarantineHooks hooks;
        hooks.Now = [this] { return clock; };
        hooks.WaitUntil = [this](const QDateTime& until) { clock = until; };
        const QStringList given = files;
        const QString folder = vx::base::WriteQuarantineSession(files, root, cancel, hooks);
        clock = clock.addSecs(1);
        if (removeOriginals)
            for (const QString& f : given) QFile::remove(f);
        return folder;
    }

    size_t indexSize(const QString& folder) {
        std::vector<vx::base::QuarantineEntry> entries;
        if (!vx::base::ReadQuarantineIndex(folder, entries)) return size_t(-1);
        return entries.size();
    }

    void check(const QString& former) {
        for (auto& item : model.Items())
            if (item.FormerPath == former) item.Checked = true;
    }
};

}  // namespace

TEST_F(QuarantineModel, RestoresOneThenTheLastAndTheSessionGoes) {
    const QStringList files = {put("src/a.txt", "alpha"), put("src/sub/b.txt", "beta"), put("src/c.txt", "gamma")};
    const QString folder = session(files);
    QDir(QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/src/sub").removeRecursively();
    model.RefreshSessions();
    ASSERT_EQ(model.Sessions().size(), 1);
    ASSERT_EQ(model.Items().size(), 3u);
    check(files[1]);
    QString copy;
    for (auto& item : model.Items())
        if (item.Checked) copy = item.CopyPath;
    EXPECT_EQ(model.Restore(), 1);
    EXPECT_EQ(contentOf(files[1]), "beta");  // its folder made again
    EXPECT_FALSE(exists(copy));
    EXPECT_EQ(indexSize(folder), 2u);
    ASSERT_EQ(model.Items().size(), 2u);

    for (auto& item : model.Items()) item.Checked = true;
    EXPECT_EQ(model.Restore(), 2);
    EXPECT_EQ(contentOf(files[0]), "alpha");
    EXPECT_EQ(contentOf(files[2]), "gamma");
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(model.Sessions().isEmpty());
    EXPECT_EQ(asked, 0);
}

// An index that cannot be saved after a restore is said, not passed over.
TEST_F(QuarantineModel, AnIndexThatCannotBeSavedIsReported) {
    const QStringList files = {put("src/a.txt", "alpha"), put("src/b.txt", "beta")};
    const QString folder = session(files);
    model.RefreshSessions();
    ASSERT_EQ(model.Items().size(), 2u);
    QStringList errors;
    model.ShowError = [&](const QString& text) { errors << text; };
    // A folder where the index lies: the save cannot put the new index in its place.
    const QString index = folder + "/Overview.xml";
    ASSERT_TRUE(QFile::remove(index));
    ASSERT_TRUE(QDir().mkdir(index));
    ASSERT_TRUE(QFile(index + "/kept").open(QIODevice::WriteOnly));
    check(files[0]);
    EXPECT_EQ(model.Restore(), 1);
    EXPECT_EQ(contentOf(files[0]), "alpha");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("konnte nicht gespeichert werden")) << errors[0].toStdString();
}

TEST_F(QuarantineModel, CaseTwinsGoEachToTheirOwnPlace) {
    const QStringList files = {put("twins/Report.txt", "upper"), put("twins/report.txt", "lower")};
    session(files);
    model.RefreshSessions();
    check(files[1]);  // only the lower-case one first
    EXPECT_EQ(model.Restore(), 1);
    EXPECT_EQ(contentOf(files[1]), "lower");
    EXPECT_FALSE(exists(files[0]));
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(model.Items()[0].FormerPath, files[0]);
    check(files[0]);
    EXPECT_EQ(model.Restore(), 1);
    EXPECT_EQ(contentOf(files[0]), "upper");
    EXPECT_EQ(contentOf(files[1]), "lower");
}

TEST_F(QuarantineModel, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo) {
    const QString file = put("exist/a.txt", "quarantined");
    const QString folder = session({file}, false);
    std::ofstream(nat(file)) << "newer";
    model.RefreshSessions();
    const QString copy = model.Items()[0].CopyPath;

    model.AskReplace = [](const QString&) { return TReplaceAnswer::No; };
    check(file);
    EXPECT_EQ(model.Restore(), 0);
    EXPECT_EQ(contentOf(file), "newer");
    EXPECT_TRUE(exists(copy));
    EXPECT_EQ(indexSize(folder), 1u);

    int questions = 0;
    model.AskReplace = [&](const QString& target) {
        ++questions;
        EXPECT_EQ(target, file);
        return TReplaceAnswer::Yes;
    };
    check(file);
    EXPECT_EQ(model.Restore(), 1);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(contentOf(file), "quarantined");
    EXPECT_FALSE(exists(folder));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(nat(file)).parent_path()), fs::directory_iterator()), 1);
}

TEST_F(QuarantineModel, FailedRestoresAskOnceForIgnoreAllAndStopOnNo) {
    // A file stands where the target folders belong: no restore can succeed there.
    const QStringList files = {put("blocked/x/1.txt", "1"), put("blocked/x/2.txt", "2"), put("blocked/x/3.txt", "3")};
    const QString folder = session(files);
    const QString blocked = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/blocked/x";
    QDir(blocked).removeRecursively();
    std::ofstream(nat(blocked)) << "file";

    model.RefreshSessions();
    for (auto& item : model.Items()) item.Checked = true;
    model.AskContinue = [this](const QString& text) {
        ++asked;
        EXPECT_TRUE(text.startsWith("Die Datei ")) << text.toStdString();
        return TErrorAnswer::IgnoreAll;
    };
    EXPECT_EQ(model.Restore(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(indexSize(folder), 3u);
    for (const auto& item : model.Items()) EXPECT_TRUE(exists(item.CopyPath));

    // No stops the run: the later rows are not tried, even where they could be restored now.
    fs::remove(nat(blocked));
    fs::create_directories(nat(blocked));
    fs::create_directory(nat(model.Items()[0].FormerPath));  // the first row's name is a folder now
    asked = 0;
    model.AskContinue = [this](const QString&) {
        ++asked;
        return TErrorAnswer::No;
    };
    for (auto& item : model.Items()) item.Checked = true;
    EXPECT_EQ(model.Restore(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(indexSize(folder), 3u);
}

TEST_F(QuarantineModel, APathThatIsNotCleanAndAbsoluteIsListedNeverRestored) {
    const QString folder = root + "/01-01-2024  10_00_00";
    QDir().mkpath(folder);
    std::ofstream(nat(folder + "/0.bin")) << "x";
    std::ofstream(nat(folder + "/1.bin")) << "y";
    std::ofstream(nat(folder + "/Overview.xml"))
        << "<VellumtrexShredder><ELEMENT ORIGINAL_NAME=\""
        << vx::base::EncodeQuarantineName("relative/file.txt").toStdString()
        << "\" NEW_NAME=\"0\"/><ELEMENT ORIGINAL_NAME=\""
        << vx::base::EncodeQuarantineName("/tmp/../etc/evil").toStdString() << "\" NEW_NAME=\"1\"/></VellumtrexShredder>";
    model.RefreshSessions();
    ASSERT_EQ(model.Items().size(), 2u);
    for (auto& item : model.Items()) {
        EXPECT_FALSE(item.Restorable);
        item.Checked = true;
    }
    model.AskContinue = [this](const QString&) {
        ++asked;
        return TErrorAnswer::Yes;
    };
    EXPECT_EQ(model.Restore(), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(indexSize(folder), 2u);
}

TEST_F(QuarantineModel, RemovingAnItemWipesItsCopyOnTheVolume) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const QString volumeRoot = QString::fromStdString(image.mountPoint()) + "/DFQuarantine";
    QDir().mkpath(volumeRoot);
    root = volumeRoot;
    model.Settings.FQuarantinePath = volumeRoot + "/";
    const std::string marker = "VX-QUARANTINE-MARKER-" + std::string(5000, 'q');
    const QString keep = put("wipe/keep.txt", "keep me");
    const QString gone = put("wipe/gone.txt", marker);
    const QString folder = session({keep, gone});
    model.Settings.FbSecureDeleteQuarantine = true;
    model.RefreshSessions();
    int row = -1;
    for (size_t i = 0; i < model.Items().size(); ++i)
        if (model.Items()[i].FormerPath == gone) row = int(i);
    ASSERT_GE(row, 0);
    model.RemoveItem(row);
    EXPECT_EQ(indexSize(folder), 1u);
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(model.Items()[0].FormerPath, keep);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker.substr(0, 64)));
}

TEST_F(QuarantineModel, TheLastRemovedItemTakesItsSessionAlong) {
    const QString folder = session({put("one/only.txt", "x")});
    model.Settings.FbSecureDeleteQuarantine = false;
    model.RefreshSessions();
    model.RemoveItem(0);
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(model.Sessions().isEmpty());
}

TEST_F(QuarantineModel, OldSessionsGoByWholeDays) {
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0, 0));
    const QString stays = vx::base::QuarantineSessionName(now.addDays(-30).addSecs(-23 * 3600));
    const QString goes = vx::base::QuarantineSessionName(now.addDays(-31));
    for (const QString& name : {stays, goes, QStringLiteral("kein Datum")}) QDir().mkpath(root + "/" + name);
    model.Now = [now] { return now; };
    model.RefreshSessions();

    model.Settings.FCleanQuarantineOlderThan = 0;
    EXPECT_EQ(model.CleanOldSessions(), 0);
    EXPECT_EQ(model.Sessions().size(), 3);

    model.Settings.FCleanQuarantineOlderThan = 30;
    EXPECT_EQ(model.CleanOldSessions(), 1);
    EXPECT_TRUE(exists(root + "/" + stays));
    EXPECT_FALSE(exists(root + "/" + goes));
    EXPECT_TRUE(exists(root + "/kein Datum"));
}

TEST_F(QuarantineModel, SearchPicksTheLastSessionWithAHit) {
    session({put("s1/needle-one.txt", "1"), put("s1/other.txt", "o")});
    session({put("s2/Needle-two.txt", "2")});
    session({put("s3/nothing.txt", "3")});
    model.RefreshSessions();
    ASSERT_EQ(model.Sessions().size(), 3);
    int last = -1;
    for (int row = 0; row < model.Sessions().size(); ++row) {
        std::vector<vx::base::QuarantineEntry> entries;
        vx::base::ReadQuarantineIndex(root + "/" + model.Sessions()[row], entries);
        if (entries[0].OriginalName.contains("needle", Qt::CaseInsensitive) ||
            (entries.size() > 1 && entries[1].OriginalName.contains("needle", Qt::CaseInsensitive)))
            last = row;
    }
    const int other = last == 0 ? 1 : 0;
    model.SelectSession(other);
    EXPECT_EQ(model.Search("NEEDLE"), last);
    EXPECT_EQ(model.SelectedSession(), last);
    const int row = model.FindItem("needle");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(model.Items()[size_t(row)].FileName.startsWith("needle", Qt::CaseInsensitive));

    model.SelectSession(other);
    EXPECT_EQ(model.Search("kommt nirgends vor"), -1);
    EXPECT_EQ(model.SelectedSession(), other);
}

TEST_F(QuarantineModel, ABrokenIndexListsNothingAndDeletesNothing) {
    const QString folder = session({put("broken/a.txt", "a")});
    std::ofstream(nat(folder + "Overview.xml")) << "<VellumtrexShredder><ELEMENT ORIGINAL";
    model.RefreshSessions();
    EXPECT_TRUE(model.Items().empty());
    model.RemoveItem(0);
    EXPECT_EQ(model.Restore(), 0);
    EXPECT_TRUE(exists(folder + "Overview.xml"));
    EXPECT_TRUE(exists(folder + "0.bin"));
    EXPECT_EQ(model.Search("a.txt"), -1);
}

TEST(QuarantineSettings, SplitterIsWrittenAndOtherKeysStay) {
    const std::string data = vxtest::Sandbox::current().dataHome() + "/VXQuillmark";
    fs::create_directories(data);
    std::ofstream(data + "/Rirozere.ini") << "[Settings]\nStyle=Hell\n[DuplicateFinder]\nCleanQuarantine=12\n"
                                             "SecureDelete=0\n[Quarantine]\nSplitter=200\n";
    TQuarantineSettings settings;
    ASSERT_TRUE(LoadSettings("/usr/bin/Quarantine", settings));
    EXPECT_EQ(settings.FUserDataPath, QString::fromStdString(data) + "/");
    EXPECT_EQ(settings.FQuarantinePath, QString::fromStdString(data) + "/DFQuarantine/");
    EXPECT_EQ(settings.FCleanQuarantineOlderThan, 12);
    EXPECT_FALSE(settings.FbSecureDeleteQuarantine);
    EXPECT_EQ(settings.Splitter, 200);
    SaveLayout(settings, 321);
    vx::base::TProfileIniFile ini(QString::fromStdString(data + "/Rirozere.ini"));
    EXPECT_EQ(ini.ReadInteger("Quarantine", "Splitter", 0), 321);
    EXPECT_EQ(ini.ReadString("Settings", "Style", {}), "Hell");
    EXPECT_EQ(ini.ReadInteger("DuplicateFinder", "CleanQuarantine", 0), 12);
}
