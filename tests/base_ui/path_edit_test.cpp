// The path field's button opens a dialog of its kind under its title; what the user picks there
// lands in the field, and a cancelled dialog leaves the field as it was.
#include "base/ui/path_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "tests/support/sandbox.h"

using namespace vx::ui;

namespace {

// Clicks the field's button and lets `act` operate the dialog once it is up.
void browseWith(TPathEdit& field, std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog came up";
        act(*dialog);
    });
    QTest::mouseClick(field.BrowseButton(), Qt::LeftButton);
}

}  // namespace

TEST(PathEdit, TheDialogOfItsKindFillsTheField) {
    const auto& box = vxtest::Sandbox::current();
    const QString folder = QString::fromStdString(box.makeDir("quarantine"));
    const QString file = QString::fromStdString(box.writeFile("quarantine/kept.txt", "x"));

    struct Case {
        TPathEdit::Kind kind;
        QString title, pick;
        QFileDialog::FileMode mode;
    };
    for (const Case& c : {Case{TPathEdit::Kind::Folder, "Quarantäneverzeichnis festlegen", folder,
                               QFileDialog::Directory},
                          Case{TPathEdit::Kind::File, "Datei auswählen", file, QFileDialog::ExistingFile}}) {
        SCOPED_TRACE(c.title.toStdString());
        TPathEdit field(c.kind, c.title);
        field.show();
        QSignalSpy chosen(&field, &TPathEdit::PathChosen);
        browseWith(field, [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), c.title);
            EXPECT_EQ(dialog.fileMode(), c.mode);
            dialog.reject();
        });
        EXPECT_EQ(field.Path(), "") << "a cancelled dialog changes nothing";
        EXPECT_EQ(chosen.count(), 0);

        browseWith(field, [&](QFileDialog& dialog) {
            dialog.setDirectory(QFileInfo(c.pick).path());
            dialog.selectFile(c.pick);
            static_cast<QDialog&>(dialog).accept();
        });
        EXPECT_EQ(QDir::cleanPath(field.Path()), c.pick);
        ASSERT_EQ(chosen.count(), 1);
    }
}
