// Every file dialog of the suite, made the way the programs make theirs after the German UI is
// installed, lists a folder without opening any entry of it: not the files whose names tell
// nothing of their type, not what a link leads to, and no pipe another user swaps in.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <functional>

#include "base/ui/german_ui.h"
#include "tests/support/sandbox.h"
#include "tests/support/swapped_entries.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A program's dialog on Folder, in the list view that shows the types.
struct ProgramsDialog {
    QFileDialog dialog;
    QFileSystemModel* files = nullptr;
    explicit ProgramsDialog(const std::string& Folder)
        : dialog(nullptr, QStringLiteral("Auswahl einer Datei"), QString::fromStdString(Folder)) {
        dialog.setViewMode(QFileDialog::Detail);
        // The dialog gathers its folder from the start, while a program still sets it up.
        QTest::qWait(300);
        dialog.show();
        files = dialog.findChild<QFileSystemModel*>();
    }
    int rows() const { return files->rowCount(files->index(dialog.directory().absolutePath())); }
    QString type(const std::string& Path) const {
        return files->type(files->index(QString::fromStdString(Path)));
    }
};

class FileDialogEntries : public ::testing::Test {
  protected:
    void SetUp() override { vx::ui::InstallGermanUi(*QCoreApplication::instance()); }
};

// The types come from names and lstat: a file without a telling name is neither read to guess
// its type nor is the file behind a link, even while the list is first gathered.
TEST_F(FileDialogEntries, TypesComeFromNamesAndNoEntryIsOpened) {
    auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("liste");
    const std::string plain = box.writeFile("liste/daten", "%PDF-1.4 looks like a document"),
                      behind = box.writeFile("woanders/ziel", "%PDF-1.4 behind the link");
    ASSERT_EQ(::symlink(behind.c_str(), (folder + "/verweis").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/Fotos").c_str(), 0700), 0);
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    for (const std::string& watched : {plain, behind})
        ASSERT_GE(::inotify_add_watch(opens, watched.c_str(), IN_OPEN | IN_ACCESS), 0);

    ProgramsDialog shown(folder);
    ASSERT_NE(shown.files, nullptr);
    const struct {
        const char* name;
        const char* type;
    } entries[] = {{"daten", "Datei"}, {"verweis", "Verknüpfung"}, {"Fotos", "Ordner"}};
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : entries)
            if (shown.type(folder + "/" + e.name).isEmpty()) return false;
        return true;
    }));
    for (const auto& e : entries)
        EXPECT_EQ(shown.type(folder + "/" + e.name), QString::fromUtf8(e.type)) << e.name;
    char events[4096];
    EXPECT_LE(::read(opens, events, sizeof events), 0) << "an entry was opened";
    ::close(opens);
}

// Root's dialog on a folder of another user who swaps a pipe and a file and plants links: the
// window keeps answering and root's file behind the link stays closed.
TEST_F(FileDialogEntries, EntriesSwappedIntoRootsDialogNeitherHoldItNorAreOpened) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::SwappedEntries hers("geteilt");
    ASSERT_TRUE(hers.ok());
    ProgramsDialog shown(hers.shown());
    ASSERT_NE(shown.files, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.dialog));
    ASSERT_TRUE(waitFor([&] { return shown.rows() == 2; }));

    ASSERT_TRUE(hers.start());
    // Pipes are no entries a file dialog lists; the planted link to root's file is.
    const bool seen =
        waitFor([&] { return shown.files->index(QString::fromStdString(hers.link())).isValid(); });
    QTest::qWait(2000);
    hers.stop();

    EXPECT_TRUE(seen);
    hers.expectNeitherHeldNorOpened();
    EXPECT_EQ(shown.type(hers.link()), QStringLiteral("Verknüpfung"));
}

}  // namespace
