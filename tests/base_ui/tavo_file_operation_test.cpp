#include "base/ui/tavo_file_operation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

#include "base/ui/yes_no_dlg.h"
#include "tests/support/qt_files.h"
#include "tests/support/sandbox.h"

using namespace vx::ui;

namespace {

QString put(const QString& rel, const QByteArray& data) { return vxtest::putFile(rel, data); }
QString folder(const QString& rel) { return vxtest::makeFolder(rel); }
QByteArray content(const QString& path) { return vxtest::fileContent(path); }

QString plain(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Answers every dialog of the operation and records what was asked.
struct Answers {
    QStringList asked;
    QList<int> replies;
    explicit Answers(QList<int> r = {}) : replies(std::move(r)) {
        TfmYesNoDlg::SetAnswerHook([this](TfmYesNoDlg& dlg) -> std::optional<int> {
            asked << plain(dlg.HTMLabel1->text());
            return replies.isEmpty() ? mrCancel : replies.takeFirst();
        });
    }
    ~Answers() { TfmYesNoDlg::SetAnswerHook(nullptr); }
};

QString trashDir() {
    return QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/Trash";
}

}  // namespace

TEST(TavoFileOperation, NewObjectDeletesSilentlyForGoodAndIgnoresTheDestination) {
    TTavoFileOperation op;
    EXPECT_EQ(op.FileOperation, TTavoOperation::foDelete);
    EXPECT_EQ(op.OpFlags, ofNoConfirmation | ofNoConfirmNewDir | ofSilent);
    EXPECT_EQ(op.OpFlags, 0x214);
    EXPECT_EQ(TavoOperationCode(TTavoOperation::foCopy), 2);
    EXPECT_EQ(TavoOperationCode(TTavoOperation::foDelete), 3);
    EXPECT_EQ(TavoOperationCode(TTavoOperation::foMove), 1);
    EXPECT_EQ(TavoOperationCode(TTavoOperation::foRename), 4);

    Answers answers;
    const QString a = put("del/eins, zwei.txt", "1");
    const QString b = put("del/drei vier.txt", "2");
    const QString keep = folder("del/Ziel");
    op.SourceFiles = QStringList{a, b};
    op.Destination = QStringList{keep};
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(op.AnyOperationsAborted);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo(keep).isDir());
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(trashDir() + "/files"));
    // The lists stay for the caller to clear.
    EXPECT_EQ(op.SourceFiles.size(), 2);
}

TEST(TavoFileOperation, AfterClearADeleteAsksFirst) {
    TTavoFileOperation op;
    op.ProgressTitle = "Titel";
    op.SourceFiles = QStringList{"x"};
    op.Clear();
    EXPECT_EQ(op.OpFlags, 0);
    EXPECT_TRUE(op.SourceFiles.isEmpty());
    EXPECT_EQ(op.ProgressTitle, "Titel");
    EXPECT_FALSE(op.Execute());  // nothing to do is no success

    const QString a = put("ask/a&b.txt", "a");
    op.SourceFiles = QStringList{a};
    {
        Answers no({mrNo});
        EXPECT_FALSE(op.Execute());
        EXPECT_TRUE(op.AnyOperationsAborted);
        ASSERT_EQ(no.asked.size(), 1);
        EXPECT_EQ(no.asked[0], "Möchten Sie „" + a + "“ endgültig löschen?");
        EXPECT_TRUE(QFileInfo::exists(a));
    }
    Answers yes({mrYes});
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(op.AnyOperationsAborted);
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST(TavoFileOperation, AllowUndoLandsInTheTrashWithAValidRecord) {
    Answers answers;
    const QString a = put("undo/Brief an Anna.odt", "Inhalt");
    TTavoFileOperation op;
    op.OpFlags |= ofAllowUndo;
    op.SourceFiles = QStringList{a};
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(content(trashDir() + "/files/Brief an Anna.odt"), "Inhalt");
    const QString info =
        QString::fromUtf8(content(trashDir() + "/info/Brief an Anna.odt.trashinfo"));
    const QRegularExpression record(
        "^\\[Trash "
        "Info\\]\nPath=(\\S+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
    const auto match = record.match(info);
    ASSERT_TRUE(match.hasMatch()) << info.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(match.captured(1).toUtf8()), a);
}

TEST(TavoFileOperation, CopyToSeveralTargetsAsTheContextMenuHelperDoes) {
    Answers answers;
    const QString a = put("ctx/a.txt", "A");
    const QString b = put("ctx/Ordner, mit Komma/b.txt", "B");
    const QString out = folder("ctx/out");
    put("ctx/out/a.txt", "alt");
    TTavoFileOperation op;
    op.Clear();
    op.FileOperation = TTavoOperation::foCopy;
    op.OpFlags = ofMultipleDests | ofNoConfirmation | ofNoConfirmNewDir | ofSimpleProgress;
    op.ProgressTitle = "Erstelle zunächst Kopien";
    op.SourceFiles = QStringList{a, QFileInfo(b).path()};
    op.Destination = QStringList{out + "/a.txt", out + "/neu/Ordner, mit Komma"};
    EXPECT_TRUE(op.Execute()) << op.LastErrors.join("\n").toStdString();
    EXPECT_EQ(content(out + "/a.txt"), "A");  // no confirmation: replaced
    EXPECT_EQ(content(out + "/neu/Ordner, mit Komma/b.txt"), "B");
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST(TavoFileOperation, RenameOnCollisionAndCancelledConflict) {
    const QString a = put("col/src/a.txt", "neu");
    const QString out = folder("col/out");
    put("col/out/a.txt", "alt");
    TTavoFileOperation op;
    op.FileOperation = TTavoOperation::foCopy;
    op.SourceFiles = QStringList{a};
    op.Destination = QStringList{out};
    op.OpFlags = ofRenameOnCollision | ofSilent;
    {
        Answers answers;
        EXPECT_TRUE(op.Execute());
        EXPECT_TRUE(answers.asked.isEmpty());
    }
    EXPECT_EQ(content(out + "/a.txt"), "alt");
    EXPECT_EQ(content(out + "/a - Kopie.txt"), "neu");

    // Asked about the conflict, the user cancels.
    op.OpFlags = ofSilent;
    Answers cancel({mrCancel});
    EXPECT_FALSE(op.Execute());
    EXPECT_TRUE(op.AnyOperationsAborted);
    ASSERT_EQ(cancel.asked.size(), 1);
    EXPECT_TRUE(
        cancel.asked[0].startsWith("Am Ziel gibt es bereits eine Datei „" + out + "/a.txt“"));
    EXPECT_EQ(content(out + "/a.txt"), "alt");
}

TEST(TavoFileOperation, CancellingTheProgressDialogAbortsTheCopy) {
    Answers answers;
    const QString big = put("prog/gross.bin", QByteArray(8 << 20, 'x'));
    const QString out = folder("prog/out");
    TTavoFileOperation op;
    op.FileOperation = TTavoOperation::foCopy;
    op.OpFlags = ofNoConfirmation | ofSimpleProgress;  // progress shown, without item names
    op.ProgressTitle = "Erstelle zunächst Kopien";
    op.SourceFiles = QStringList{big};
    op.Destination = QStringList{out};
    bool sawDialog = false;
    QString label;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w)) {
                sawDialog = true;
                label = p->labelText();
                EXPECT_EQ(p->windowTitle(), "Erstelle zunächst Kopien");
                p->cancel();
            }
    });
    EXPECT_FALSE(op.Execute());
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(label, "Erstelle zunächst Kopien");
    EXPECT_TRUE(op.AnyOperationsAborted);
    EXPECT_FALSE(QFileInfo::exists(out + "/gross.bin"));
}

TEST(TavoFileOperation, ErrorsAreShownAndEndInFalse) {
    TTavoFileOperation op;
    op.FileOperation = TTavoOperation::foMove;
    const QString missing = folder("err") + "/<fehlt>.txt";
    op.SourceFiles = QStringList{missing};
    op.Destination = QStringList{folder("err/out")};
    Answers skip({mrNo});
    EXPECT_FALSE(op.Execute());
    EXPECT_FALSE(op.AnyOperationsAborted);
    ASSERT_EQ(skip.asked.size(), 1);
    EXPECT_EQ(skip.asked[0], "„" + missing + "“ wurde nicht gefunden");
    EXPECT_EQ(op.LastErrors.size(), 1);
}
