#include "base/file_operation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>

#include "platform/streams.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/qt_files.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

// Answers like a user would, from a script, and remembers what it was asked.
struct ScriptedUser : FileOpInteraction {
    bool confirmDelete = true;
    bool createFolder = true;
    std::deque<ConflictChoice> conflicts;
    bool applyToAll = false;
    ErrorChoice onError = ErrorChoice::Skip;
    bool deleteWithoutTrash = false;
    int cancelAtProgress = -1;  // the n-th progress call answers "cancel"

    QStringList asked, errors;
    int progressCalls = 0;
    qint64 totalBytes = -1;

    bool ConfirmDelete(const QStringList& items, bool toTrash) override {
        asked << QStringLiteral("delete %1 %2").arg(items.size()).arg(toTrash);
        return confirmDelete;
    }
    bool ConfirmCreateFolder(const QString& folder) override {
        asked << "mkdir " + QFileInfo(folder).fileName();
        return createFolder;
    }
    ConflictChoice ResolveConflict(const QString&, const QString& target, bool folders,
                                   bool& all) override {
        asked << QStringLiteral("conflict %1 %2").arg(QFileInfo(target).fileName()).arg(folders);
        all = applyToAll;
        if (conflicts.empty()) return ConflictChoice::Cancel;
        const ConflictChoice c = conflicts.front();
        conflicts.pop_front();
        return c;
    }
    ErrorChoice ReportError(const QString& message) override {
        errors << message;
        return onError;
    }
    bool ConfirmDeleteWithoutTrash(const QString&) override { return deleteWithoutTrash; }
    void BeginProgress(qint64 total, int) override { totalBytes = total; }
    bool Progress(const QString&, qint64, qint64) override {
        return ++progressCalls != cancelAtProgress;
    }
};

QString put(const QString& rel, const QByteArray& data) { return vxtest::putFile(rel, data); }
QString dir(const QString& rel) { return vxtest::makeFolder(rel); }
QByteArray content(const QString& path) { return vxtest::fileContent(path); }

bool exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

FileOpResult run(FileOpKind kind, const QStringList& from, const QStringList& to,
                 const FileOpOptions& options, ScriptedUser& user) {
    return RunFileOperation(kind, from, to, options, user);
}

}  // namespace

TEST(FileOperation, DeleteRemovesFilesAndTreesForGoodAndAsksUnlessTold) {
    const QString a = put("del/a, b.txt", "a");
    const QString tree = dir("del/Ordner mit Blanks");
    put("del/Ordner mit Blanks/sub/.hidden", "h");
    ASSERT_EQ(symlink("/etc", (tree + "/link").toUtf8().constData()), 0);

    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    auto result = run(FileOpKind::Delete, {a, "", tree}, {"ignored"}, quiet, user);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(user.asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists("/etc/hostname") || QFileInfo::exists("/etc"));
    EXPECT_FALSE(QFileInfo::exists(
        QString::fromStdString(vxtest::Sandbox::current().dataHome() + "/Trash/files")));

    // Asked and declined: nothing goes, and the operation counts as aborted.
    const QString b = put("del/b.txt", "b");
    ScriptedUser no;
    no.confirmDelete = false;
    result = run(FileOpKind::Delete, {b}, {}, FileOpOptions{}, no);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.anyAborted);
    EXPECT_EQ(no.asked, QStringList{"delete 1 0"});
    EXPECT_TRUE(exists(b));

    // Missing source: reported, the rest still runs, the result is a failure.
    ScriptedUser skip;
    result = run(FileOpKind::Delete, {b + ".fehlt", b}, {}, quiet, skip);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.anyAborted);
    EXPECT_EQ(skip.errors.size(), 1);
    EXPECT_TRUE(skip.errors[0].contains("wurde nicht gefunden"));
    EXPECT_FALSE(exists(b));

    ScriptedUser none;
    EXPECT_FALSE(run(FileOpKind::Delete, {"", ""}, {}, quiet, none).succeeded);
}

TEST(FileOperation, DeleteWithUndoWaivesTheTrashOnlyWhenTheUserAgrees) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const QString top = QString::fromStdString(image.mountPoint());
    // A volume whose Trash cannot be made: its root is not writable for the Trash folder.
    const QString file = top + "/x.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_TRUE(QFile(top + "/.Trash-" + QString::number(geteuid())).open(QIODevice::WriteOnly));

    FileOpOptions undo;
    undo.allowUndo = true;
    undo.noConfirmation = true;
    ScriptedUser keep;
    auto result = run(FileOpKind::Delete, {file}, {}, undo, keep);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.anyAborted);
    EXPECT_TRUE(exists(file));

    ScriptedUser waive;
    waive.deleteWithoutTrash = true;
    result = run(FileOpKind::Delete, {file}, {}, undo, waive);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(exists(file));
}

TEST(FileOperation, CopyToSeveralTargetsMakesTheirFolders) {
    const QString a = put("multi/a.txt", "A");
    const QString b = put("multi/b, c.txt", "B");
    const QString t1 = dir("multi/out") + "/neu/a-kopie.txt";
    const QString t2 = dir("multi/out") + "/anders/b.txt";
    ScriptedUser user;
    FileOpOptions options;
    options.multipleDests = true;
    auto result = run(FileOpKind::Copy, {a, b}, {t1, t2}, options, user);
    EXPECT_TRUE(result.succeeded) << result.errors.join("\n").toStdString();
    EXPECT_EQ(content(t1), "A");
    EXPECT_EQ(content(t2), "B");
    EXPECT_EQ(content(a), "A");
    EXPECT_EQ(user.asked, (QStringList{"mkdir neu", "mkdir anders"}));
    EXPECT_EQ(user.totalBytes, 2);

    ScriptedUser mismatch;
    result = run(FileOpKind::Copy, {a, b}, {t1}, options, mismatch);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(mismatch.errors.size(), 1);

    // Declining a new folder aborts that part.
    ScriptedUser decline;
    decline.createFolder = false;
    result = run(FileOpKind::Copy, {a}, {dir("multi/out") + "/nie"}, FileOpOptions{}, decline);
    EXPECT_TRUE(result.anyAborted);
    EXPECT_FALSE(exists(dir("multi/out") + "/nie/a.txt"));
}

TEST(FileOperation, ConflictsFollowFlagsAndAnswers) {
    const QString src = put("conf/src/a.txt", "neu");
    const QString out = dir("conf/out");
    const QString target = out + "/a.txt";
    auto reset = [&] {
        QFile::remove(target);
        put("conf/out/a.txt", "alt");
    };

    struct Case {
        const char* name;
        FileOpOptions options;
        std::deque<ConflictChoice> answers;
        QByteArray expectTarget;
        const char* extraName;  // a second file that must appear, or null
        bool succeeded, aborted;
    };
    FileOpOptions renaming;
    renaming.renameOnCollision = true;
    FileOpOptions overwrite;
    overwrite.noConfirmation = true;
    const Case cases[] = {
        {"rename on collision", renaming, {}, "alt", "a - Kopie.txt", true, false},
        {"no confirmation replaces", overwrite, {}, "neu", nullptr, true, false},
        {"replace", {}, {ConflictChoice::Replace}, "neu", nullptr, true, false},
        {"skip", {}, {ConflictChoice::Skip}, "alt", nullptr, false, true},
        {"keep both", {}, {ConflictChoice::KeepBoth}, "alt", "a - Kopie.txt", true, false},
        {"cancel", {}, {ConflictChoice::Cancel}, "alt", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QFile::remove(out + "/a - Kopie.txt");
        ScriptedUser user;
        user.conflicts = c.answers;
        const auto result = run(FileOpKind::Copy, {src}, {out}, c.options, user);
        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.anyAborted, c.aborted);
        EXPECT_EQ(content(target), c.expectTarget);
        if (c.extraName) {
            EXPECT_EQ(content(out + "/" + c.extraName), "neu");
        }
        EXPECT_EQ(content(src), "neu");
    }

    // Copied onto itself: a copy beside it, numbered when the first name is taken.
    ScriptedUser user;
    EXPECT_TRUE(run(FileOpKind::Copy, {target}, {out}, FileOpOptions{}, user).succeeded);
    EXPECT_TRUE(run(FileOpKind::Copy, {target}, {out}, FileOpOptions{}, user).succeeded);
    EXPECT_TRUE(exists(out + "/a - Kopie (2).txt"));
    EXPECT_EQ(CollisionFreeName(out, "a.txt"), "a - Kopie (3).txt");
    EXPECT_EQ(CollisionFreeName(out, ".profile"), ".profile - Kopie");

    // A folder is never replaced by a file.
    dir("conf/out2/a.txt");
    ScriptedUser replace;
    replace.conflicts = {ConflictChoice::Replace};
    const auto mixed = run(FileOpKind::Copy, {src}, {dir("conf/out2")}, FileOpOptions{}, replace);
    EXPECT_FALSE(mixed.succeeded);
    EXPECT_TRUE(QFileInfo(dir("conf/out2") + "/a.txt").isDir());

    // One answer for all conflicts.
    put("conf/many/x.txt", "1");
    put("conf/many/y.txt", "2");
    put("conf/many2/x.txt", "alt");
    put("conf/many2/y.txt", "alt");
    ScriptedUser all;
    all.applyToAll = true;
    all.conflicts = {ConflictChoice::Replace};
    EXPECT_TRUE(run(FileOpKind::Copy, {dir("conf/many") + "/*.txt"}, {dir("conf/many2")},
                    FileOpOptions{}, all)
                    .succeeded);
    EXPECT_EQ(all.asked.size(), 1);
    EXPECT_EQ(content(dir("conf/many2") + "/y.txt"), "2");
}

TEST(FileOperation, FolderTreesCopyWholeAndNeverIntoThemselves) {
    const QString tree = dir("tree/Quelle");
    put("tree/Quelle/a.txt", "a");
    put("tree/Quelle/sub/.versteckt", "v");
    ASSERT_EQ(symlink("a.txt", (tree + "/verweis").toUtf8().constData()), 0);
    ASSERT_EQ(chmod((tree + "/a.txt").toUtf8().constData(), 0640), 0);
    const QString out = dir("tree/Ziel");
    ScriptedUser user;
    auto result = run(FileOpKind::Copy, {tree}, {out}, FileOpOptions{}, user);
    EXPECT_TRUE(result.succeeded) << result.errors.join("\n").toStdString();
    EXPECT_EQ(content(out + "/Quelle/sub/.versteckt"), "v");
    EXPECT_EQ(QFileInfo(out + "/Quelle/verweis").symLinkTarget(), out + "/Quelle/a.txt");
    EXPECT_EQ(QFileInfo(out + "/Quelle/a.txt").permissions(),
              QFileInfo(tree + "/a.txt").permissions());
    EXPECT_EQ(QFileInfo(out + "/Quelle/a.txt").lastModified(),
              QFileInfo(tree + "/a.txt").lastModified());

    ScriptedUser loop;
    result = run(FileOpKind::Copy, {tree}, {tree + "/sub"}, FileOpOptions{}, loop);
    EXPECT_FALSE(result.succeeded);
    ASSERT_EQ(loop.errors.size(), 1);
    EXPECT_TRUE(loop.errors[0].contains("in sich selbst"));
    EXPECT_FALSE(exists(tree + "/sub/Quelle"));

    // Wildcards with "files only" leave folders out.
    ScriptedUser wild;
    FileOpOptions filesOnly;
    filesOnly.filesOnly = true;
    const QString flat = dir("tree/flach");
    EXPECT_TRUE(run(FileOpKind::Copy, {tree + "/*"}, {flat}, filesOnly, wild).succeeded);
    EXPECT_TRUE(exists(flat + "/a.txt"));
    EXPECT_FALSE(exists(flat + "/sub"));
}

TEST(FileOperation, CancelKeepsExistingTargetsAndReportsTheAbort) {
    const QByteArray big(3 << 20, 'n');
    const QString src = put("cancel/big.bin", big);
    const QString out = dir("cancel/out");
    put("cancel/out/big.bin", "alt");
    ScriptedUser user;
    user.cancelAtProgress = 1;
    FileOpOptions overwrite;
    overwrite.noConfirmation = true;
    const auto result =
        run(FileOpKind::Copy, {src, put("cancel/danach.txt", "d")}, {out}, overwrite, user);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.anyAborted);
    EXPECT_EQ(content(out + "/big.bin"), "alt");
    EXPECT_FALSE(exists(out + "/danach.txt"));
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"big.bin"});
}

TEST(FileOperation, MoveAndRename) {
    const QString a = put("mv/a.txt", "a");
    const QString tree = dir("mv/Baum");
    put("mv/Baum/b.txt", "b");
    const QString out = dir("mv/out");
    ScriptedUser user;
    auto result = run(FileOpKind::Move, {a, tree}, {out}, FileOpOptions{}, user);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(content(out + "/Baum/b.txt"), "b");

    // Merging into an existing folder keeps what only the target had.
    put("mv/Baum/c.txt", "c");
    put("mv/out/Baum/nur-ziel.txt", "z");
    ScriptedUser merge;
    merge.conflicts = {ConflictChoice::Replace};
    EXPECT_TRUE(run(FileOpKind::Move, {tree}, {out}, FileOpOptions{}, merge).succeeded);
    EXPECT_EQ(merge.asked, QStringList{"conflict Baum 1"});
    EXPECT_EQ(content(out + "/Baum/c.txt"), "c");
    EXPECT_EQ(content(out + "/Baum/nur-ziel.txt"), "z");
    EXPECT_FALSE(exists(tree));

    // Rename: a bare name stays in the folder; a taken name is never overwritten.
    const QString r = put("ren/alt.txt", "r");
    put("ren/belegt.txt", "b");
    ScriptedUser ren;
    EXPECT_TRUE(run(FileOpKind::Rename, {r}, {"neu.txt"}, FileOpOptions{}, ren).succeeded);
    const QString renamed = QFileInfo(r).path() + "/neu.txt";
    EXPECT_EQ(content(renamed), "r");
    EXPECT_FALSE(
        run(FileOpKind::Rename, {renamed}, {"belegt.txt"}, FileOpOptions{}, ren).succeeded);
    EXPECT_EQ(content(QFileInfo(r).path() + "/belegt.txt"), "b");
    FileOpOptions renaming;
    renaming.renameOnCollision = true;
    EXPECT_TRUE(run(FileOpKind::Rename, {renamed}, {"belegt.txt"}, renaming, ren).succeeded);
    EXPECT_EQ(content(QFileInfo(r).path() + "/belegt - Kopie.txt"), "r");
}

TEST(FileOperation, MoveAcrossVolumesLeavesNothingBehindAndLosesNothing) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const QString out = QString::fromStdString(image.mountPoint());
    const QString tree = dir("xdev/Baum");
    put("xdev/Baum/a.txt", "a");
    put("xdev/Baum/tief/b.txt", "b");
    ScriptedUser user;
    auto result = run(FileOpKind::Move, {tree}, {out}, FileOpOptions{}, user);
    EXPECT_TRUE(result.succeeded) << result.errors.join("\n").toStdString();
    EXPECT_EQ(content(out + "/Baum/tief/b.txt"), "b");
    EXPECT_FALSE(exists(tree));

    // Cancelled half-way: what did not arrive stays at the source.
    const QString second = dir("xdev/Zwei");
    put("xdev/Zwei/1.txt", "1");
    put("xdev/Zwei/2.txt", "2");
    ScriptedUser cancel;
    cancel.cancelAtProgress = 1;
    result = run(FileOpKind::Move, {second}, {out}, FileOpOptions{}, cancel);
    EXPECT_TRUE(result.anyAborted);
    EXPECT_EQ(content(second + "/1.txt"), "1");
    EXPECT_EQ(content(second + "/2.txt"), "2");
    EXPECT_FALSE(exists(out + "/Zwei/1.txt"));
}

TEST(FileOperation, NamedStreamsTravelWithTheCopy) {
    const QString src = put("streams/a.txt", "daten");
    int error = 0;
    const std::string from = src.toStdString();
    if (!vx::platform::writeNamedStream(from, "Zone.Identifier", "[ZoneTransfer]", 14, &error))
        GTEST_SKIP() << "the sandbox volume holds no named streams: " << error;
    const QString out = dir("streams/out");
    ScriptedUser user;
    const auto result = run(FileOpKind::Copy, {src}, {out}, FileOpOptions{}, user);
    EXPECT_TRUE(result.succeeded) << result.errors.join("\n").toStdString();
    std::string value;
    EXPECT_TRUE(
        vx::platform::readNamedStream((out + "/a.txt").toStdString(), "Zone.Identifier", value));
    EXPECT_EQ(value, "[ZoneTransfer]");
}

TEST(FileOperation, DeleteStopsAtMountedVolumes) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const QString mount = QString::fromStdString(image.mountPoint());
    QFile keep(mount + "/bleibt.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    // The mount point itself, and a tree that holds it.
    const auto result = run(FileOpKind::Delete, {mount}, {}, quiet, user);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(user.errors.value(0).contains("eingehängtes Laufwerk"));
    EXPECT_TRUE(QFileInfo::exists(mount + "/bleibt.txt"));
}

TEST(FileOperation, DeleteOfALinkWrittenAsAFolderRemovesTheLinkAndNothingItPointsTo) {
    // "link/" makes the kernel follow the link: the walk must still see the link itself.
    const QString kept = put("elsewhere/wichtig.txt", "bleibt");
    const QString link = dir("del-link") + "/ordner";
    ASSERT_EQ(symlink(QFileInfo(kept).absolutePath().toUtf8().constData(), link.toUtf8().constData()),
              0);
    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    const auto result = run(FileOpKind::Delete, {link + "/"}, {}, quiet, user);
    EXPECT_TRUE(result.succeeded) << user.errors.join("; ").toStdString();
    EXPECT_EQ(content(kept), "bleibt");
    EXPECT_FALSE(exists(link));
}

TEST(FileOperation, DeleteStopsAtAFolderBoundIntoTheTreeFromTheSameVolume) {
    VX_SKIP_UNLESS_MOUNT();
    // A bind mount has the device of the tree around it; only the mount tells it apart.
    const QString kept = put("bound-source/wichtig.txt", "bleibt");
    const QString tree = dir("del-bind");
    const QString point = dir("del-bind/eingebunden");
    const auto bound = vxtest::runCommand(
        {"mount", "--bind", QFileInfo(kept).absolutePath().toStdString(), point.toStdString()});
    ASSERT_EQ(bound.exitCode, 0) << bound.output;
    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    const auto result = run(FileOpKind::Delete, {tree}, {}, quiet, user);
    vxtest::runCommand({"umount", point.toStdString()});
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(user.errors.value(0).contains("eingehängtes Laufwerk")) << user.errors.join("; ").toStdString();
    EXPECT_EQ(content(kept), "bleibt");
}

TEST(FileOperation, CopyingALinkLeavesFilesOfTheTargetFolderAlone) {
    const QString from = dir("link-src");
    ASSERT_EQ(symlink("ziel.txt", (from + "/verweis").toUtf8().constData()), 0);
    const QString to = dir("link-dst");
    const QString bystander = put("link-dst/verweis.vxpart", "gehört dem Benutzer");
    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    const auto result = run(FileOpKind::Copy, {from + "/verweis"}, {to}, quiet, user);
    EXPECT_TRUE(result.succeeded) << user.errors.join("; ").toStdString();
    EXPECT_EQ(QFileInfo(to + "/verweis").symLinkTarget(), to + "/ziel.txt");
    EXPECT_EQ(content(bystander), "gehört dem Benutzer");
}

TEST(FileOperation, ReplacingALinkReplacesTheLinkAndWritesNothingThroughIt) {
    // A secure move copies first and then wipes the originals: a copy that wrote through a link at
    // the target back onto its own source would leave nothing but a dangling link.
    const QString source = put("through-src/a.txt", "Inhalt");
    const QString to = dir("through-dst");
    ASSERT_EQ(symlink(source.toUtf8().constData(), (to + "/a.txt").toUtf8().constData()), 0);
    const QString other = put("through-other/b.txt", "fremd");
    ASSERT_EQ(symlink(other.toUtf8().constData(), (to + "/b.txt").toUtf8().constData()), 0);
    const QString b = put("through-src/b.txt", "neu");

    ScriptedUser user;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    const auto result = run(FileOpKind::Copy, {source, b}, {to}, quiet, user);
    EXPECT_TRUE(result.succeeded) << user.errors.join("; ").toStdString();
    EXPECT_FALSE(QFileInfo(to + "/a.txt").isSymLink());
    EXPECT_FALSE(QFileInfo(to + "/b.txt").isSymLink());
    EXPECT_EQ(content(to + "/a.txt"), "Inhalt");
    EXPECT_EQ(content(to + "/b.txt"), "neu");
    EXPECT_EQ(content(other), "fremd") << "the file the link pointed to is not the target";
    EXPECT_TRUE(QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .size() == 2)
        << "no temporary file left behind";
}

TEST(FileOperation, AReadOnlyFolderIsCopiedWholeByAnOrdinaryUser) {
    // Folders of a disc or an archive are read-only; their copy must still be filled before it
    // takes their permissions. Root writes anywhere, so an ordinary user does the copy.
    VX_SKIP_UNLESS_ROOT();
    const QString source = dir("ro-src/Disc");
    put("ro-src/Disc/Ordner/a.txt", "A");
    const QString target = dir("ro-dst");
    const QString root = QString::fromStdString(vxtest::Sandbox::current().root());
    for (const QString& p : {root, root + "/tmp", source + "/Ordner", source})
        ASSERT_EQ(chmod(p.toUtf8().constData(), 0555), 0);
    ASSERT_EQ(chmod((source + "/Ordner/a.txt").toUtf8().constData(), 0444), 0);
    ASSERT_EQ(chown(target.toUtf8().constData(), 65534, 65534), 0);

    const vxtest::OtherUserRun copy = vxtest::runAsUser(vxtest::kNobody, [&] {
        ScriptedUser user;
        FileOpOptions quiet;
        quiet.noConfirmation = true;
        const bool copied = run(FileOpKind::Copy, {source}, {target}, quiet, user).succeeded;
        return std::string(copied ? "" : "the copy failed");
    });
    for (const QString& p : {root, root + "/tmp", source + "/Ordner", source})
        chmod(p.toUtf8().constData(), 0755);
    ASSERT_TRUE(copy.ran);
    EXPECT_EQ(copy.output, "");
    EXPECT_EQ(content(target + "/Disc/Ordner/a.txt"), "A");
    struct stat st {};
    ASSERT_EQ(lstat((target + "/Disc/Ordner").toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0555u) << "the copy keeps the folder's permissions";
}

TEST(FileOperation, AFolderSwappedForALinkDuringItsDeletionLeadsNowhereElse) {
    const QString outside = put("swap-outside/x2.txt", "bleibt");
    const QString tree = dir("swap-tree");
    put("swap-tree/b/x1.txt", "1");
    put("swap-tree/b/x2.txt", "2");

    // Once the first file of b is gone, b is moved away and a link to another folder put in its
    // place, as a program racing the deletion could.
    struct Swapper : ScriptedUser {
        QString tree, outside;
        bool swapped = false;
        bool Progress(const QString& item, qint64 d, qint64 t) override {
            if (!swapped && item.endsWith("x1.txt")) {
                swapped = true;
                QDir().rename(tree + "/b", tree + "/b-weg");
                symlink(QFileInfo(outside).absolutePath().toUtf8().constData(),
                        (tree + "/b").toUtf8().constData());
            }
            return ScriptedUser::Progress(item, d, t);
        }
    } user;
    user.tree = tree;
    user.outside = outside;
    FileOpOptions quiet;
    quiet.noConfirmation = true;
    run(FileOpKind::Delete, {tree}, {}, quiet, user);
    EXPECT_TRUE(user.swapped);
    EXPECT_EQ(content(outside), "bleibt");
}

// A folder on the way to the source or the target that is a link: the operation does not follow
// it, so a run with more rights neither reads nor writes behind it, and nothing there changes.
TEST(FileOperation, ALinkOnTheWayToSourceOrTargetIsNotFollowed) {
    const QString secret = put("way-secret/geheim.txt", "nur für root");
    const QString elsewhere = dir("way-elsewhere");
    const QString user = dir("way-user");
    ASSERT_EQ(symlink(QFileInfo(secret).absolutePath().toUtf8().constData(),
                      (user + "/src").toUtf8().constData()), 0);
    ASSERT_EQ(symlink(elsewhere.toUtf8().constData(), (user + "/dst").toUtf8().constData()), 0);
    const QString mine = put("way-user/real/mine.txt", "meins");

    FileOpOptions quiet;
    quiet.noConfirmation = true;
    struct Case {
        FileOpKind kind;
        QString from, to;
    } cases[] = {
        {FileOpKind::Copy, user + "/src/geheim.txt", user + "/real"},
        {FileOpKind::Move, user + "/src/geheim.txt", user + "/real"},
        {FileOpKind::Copy, mine, user + "/dst/sub"},
        {FileOpKind::Move, mine, user + "/dst"},
        {FileOpKind::Delete, user + "/src/geheim.txt", QString()},
    };
    for (const auto& c : cases) {
        ScriptedUser answers;
        const auto result = run(c.kind, {c.from}, c.to.isEmpty() ? QStringList{} : QStringList{c.to}, quiet, answers);
        EXPECT_FALSE(result.succeeded) << c.from.toStdString() << " -> " << c.to.toStdString();
    }
    EXPECT_EQ(content(secret), "nur für root");
    EXPECT_FALSE(exists(user + "/real/geheim.txt"));
    EXPECT_EQ(content(mine), "meins");
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}
