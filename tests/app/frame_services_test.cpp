// The frame's services: message boxes and their switches, the library's callbacks and the time
// estimate, the logbook and VXShredder.log, the logbook page's commands, and the help topics.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include "app/frame/exception_handling.h"
#include "app/frame/logbook.h"
#include "app/frame/message_boxes.h"
#include "app/frame/progress_area.h"
#include "app/pages/logbook_page.h"
#include "app/pages/settings_page.h"
#include "base/log_writer.h"
#include "frame_fixture.h"

using namespace vx::app;
using vx::ui::TfmYesNoDlg;

namespace {

// What a box showed, as the answer hook saw it.
struct ShownBox {
    QString header, html;
    bool checkBox = false;
    int image = -1;
    QStringList buttons;
};

class Boxes : public ::testing::Test {
protected:
    void SetUp() override {
        ids.fill(true);
        TfmYesNoDlg::SetAnswerHook([this](TfmYesNoDlg& dlg) -> std::optional<int> {
            ShownBox box{dlg.lblHeaderCaption->text(), dlg.HTMLabel1->text(),
                         !dlg.cbxDoNotShowAgain->isHidden(), dlg.ImageIndex(), {}};
            for (QPushButton* b : {dlg.btnYes, dlg.btnNo, dlg.btnOK, dlg.btnCancel})
                if (!b->isHidden()) box.buttons << b->text();
            shown.push_back(box);
            if (tick) dlg.cbxDoNotShowAgain->setChecked(true);
            return answer;
        });
        boxes.OnMessageSwitchedOff = [this] { ++switchedOff; };
    }
    void TearDown() override { TfmYesNoDlg::SetAnswerHook(nullptr); }

    TMessageIDArray ids{};
    TMessageBoxes boxes{nullptr, ids};
    std::vector<ShownBox> shown;
    bool tick = false;
    int answer = vx::ui::mrYes;
    int switchedOff = 0;
};

}  // namespace

TEST_F(Boxes, AskQuestionOnceHonoursTheSwitchForceAndTheTickedBox) {
    struct Case {
        const char* what;
        bool idShown, force, tick;
        int expectResult;
        size_t expectBoxes;
        bool expectCheckBox, expectIdAfter;
    } cases[] = {
        {"suppressed: the preset, nothing shown", false, false, false, 7, 0, false, false},
        {"suppressed with Force: shown without the check box", false, true, true, 6, 1, false, false},
        {"shown and ticked: the ID goes off", true, false, true, 6, 1, true, false},
        {"shown, not ticked: the ID stays", true, false, false, 6, 1, true, true},
        {"Force with the ID on: ticking cannot switch it off", true, true, true, 6, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        switchedOff = 0;
        ids[2] = c.idShown;
        tick = c.tick;
        EXPECT_EQ(boxes.AskQuestionOnce("Platz?", 2, vx::ui::mrNo, false, 30, 7, c.force),
                  c.expectResult);
        ASSERT_EQ(shown.size(), c.expectBoxes);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].header, "Vellumtrex Rirozere - Frage");
            EXPECT_EQ(shown[0].checkBox, c.expectCheckBox);
            EXPECT_EQ(shown[0].buttons, (QStringList{"&Ja", "&Nein"}));
        }
        EXPECT_EQ(ids[2], c.expectIdAfter);
        EXPECT_EQ(switchedOff, c.idShown && !c.expectIdAfter ? 1 : 0);
    }
}

TEST_F(Boxes, FixedBoxesCarryTheirHeaderIconButtonsAndTheMarkers) {
    boxes.ShowErrorMessage("(fs)schwarz(FE) und <b>fett</b>");
    boxes.ShowWarningMessage("w");
    EXPECT_EQ(boxes.AskWarningQuestion("q"), vx::ui::mrYes);
    boxes.ShowInfoMessage("i");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].header, "Vellumtrex Rirozere - Fehler");
    EXPECT_EQ(shown[0].image, 2);
    EXPECT_EQ(shown[0].buttons, QStringList{"&OK"});
    EXPECT_FALSE(shown[0].checkBox);
    EXPECT_EQ(shown[0].html,
              "<FONT color=\"#000000\">schwarz</FONT> und <b>fett</b>");
    EXPECT_EQ(shown[1].header, "Vellumtrex Rirozere - Warning");
    EXPECT_EQ(shown[1].image, 0);
    EXPECT_EQ(shown[2].buttons, (QStringList{"&Ja", "&Nein"}));
    EXPECT_EQ(shown[3].header, "Vellumtrex Rirozere - Info");
    EXPECT_EQ(shown[3].image, 1);

    // An information box once: always with the check box; ticked, it never shows again.
    tick = true;
    boxes.ShowInfoOnce("Diese Funktion ist in der Portable Version nicht verfügbar", 0, false, 0);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_TRUE(shown[4].checkBox);
    EXPECT_FALSE(ids[0]);
    boxes.ShowInfoOnce("nochmal", 0, false, 0);
    EXPECT_EQ(shown.size(), 5u);
}

TEST_F(Boxes, YesNoCancelCaptionsAndOutcomes) {
    bool yes = true, no = true, cancel = false;
    answer = vx::ui::mrNo;
    EXPECT_EQ(boxes.AskYesNoCancel("?", "Alle", "Keine", "Zurück", yes, no, cancel), 7);
    EXPECT_EQ(shown[0].buttons, (QStringList{"Alle", "Keine", "Zurück"}));
    EXPECT_FALSE(yes);
    EXPECT_TRUE(no);
    EXPECT_FALSE(cancel);
    answer = vx::ui::mrCancel;
    boxes.AskYesNoCancel("?", "Alle", "Keine", "Zurück", yes, no, cancel);
    EXPECT_FALSE(yes || no);
    EXPECT_TRUE(cancel);
}

// ---------------------------------------------------------------------------------------------
// Callbacks and the time estimate

namespace {
class Callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        area.TickCount = [this] { return now; };
        area.LogItem = [this](const QString& t) { items << t; };
        area.LogNotice = [this](const QString& t) { notices << t; };
    }
    TProgressArea area;
    qint64 now = 1000000;
    QStringList items, notices;
};
}  // namespace

TEST_F(Callbacks, EachItemIsLoggedOnceWhenItStartsAndShortNamesNever) {
    ASSERT_EQ(TProgressArea::Main(), &area);
    ShredderProgressCallback(u"abc", 0, 0, 0, 1, 1);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_TRUE(area.lblCurrentAktionInfo->text().isEmpty());

    ShredderProgressCallback(u"/daten/geheim.txt", 5000, 0, 0, 1, 1);
    ShredderProgressCallback(u"/daten/geheim.txt", 5000, 0, 0, 1, 1);
    EXPECT_EQ(items, QStringList{"Datei: /daten/geheim.txt "});
    EXPECT_EQ(area.lblCurrentAktionInfo->text(), "/daten/geheim.txt ");

    // Ctx1 0 reports nothing to the window.
    ShredderProgressCallback(u"/daten/anders.txt", 5000, 0, 0, 0, 1);
    EXPECT_EQ(items.size(), 1);

    // A total below 10000 bytes: the estimate works on the counts themselves.
    area.GetRemainingTimeText(0);
    now += 30000;
    ShredderProgressCallback(u"/daten/geheim.txt", 5000, 2500, 50, 1, 1);
    EXPECT_EQ(area.Progress->value(), 50);
    EXPECT_EQ(area.progressoverall->value(), 50);
    EXPECT_EQ(area.lblPercentageDone->text(), "50%");
    EXPECT_EQ(area.lblTimeRemaining->text(), "Zeitabschätzung: noch ~ 0h:0m:30s");
    EXPECT_EQ(area.lblStopper->text(), "Dauer: 0h:0m:30s");

    // Ctx2 0: the overall bar and the labels stay.
    ShredderProgressCallback(u"/daten/geheim.txt", 5000, 4000, 80, 1, 0);
    EXPECT_EQ(area.Progress->value(), 80);
    EXPECT_EQ(area.progressoverall->value(), 50);
    EXPECT_EQ(area.lblPercentageDone->text(), "50%");

    ShredderErrorCallback(u"Überprüfung fehlgeschlagen", 0, 250, 1, 0);
    ShredderErrorCallback(u"Fehler beim Löschen", 1, 240, 1, 0);
    ShredderErrorCallback(u"still", 0, 0, 0, 0);
    EXPECT_EQ(notices, QStringList{"Überprüfung fehlgeschlagen"});

    ReportSearchFolder("/daten", 1);
    ReportSearchFolder("/leise", 0);
    EXPECT_EQ(items.last(), "Suche in /daten");
    ReportStreamWipeProgress(1, 3);
    EXPECT_EQ(area.Progress->value(), 34);
    ReportStreamWipeProgress(7, 0);
    EXPECT_EQ(area.Progress->value(), 34);

    area.ResetProgressControls();
    EXPECT_EQ(area.Progress->value(), 0);
    EXPECT_TRUE(area.lblCurrentAktionInfo->text().isEmpty());
    EXPECT_TRUE(area.btnAbbruch->isHidden());
    EXPECT_FALSE(area.btnAbbruch->isEnabled());
}

TEST_F(Callbacks, RemainingTimeTexts) {
    EXPECT_EQ(area.GetRemainingTimeText(0), "unbestimmt");
    now += 30000;
    EXPECT_EQ(area.GetRemainingTimeText(50), "0h:0m:30s");
    EXPECT_EQ(area.GetRemainingTimeText(101), "Bitte warten...");
    now += 3725000 - 30000;
    EXPECT_EQ(area.GetRemainingTimeText(100), "1h:2m:05s");
    // 0 restarts the clock.
    EXPECT_EQ(area.GetRemainingTimeText(0), "unbestimmt");
    EXPECT_EQ(area.GetRemainingTimeText(100), "0h:0m:00s");

    EXPECT_DOUBLE_EQ(TProgressArea::EstimatePercent(2500, 5000, 7), 50.0);
    EXPECT_DOUBLE_EQ(TProgressArea::EstimatePercent(0, 5000, 7), 7.0);
    EXPECT_DOUBLE_EQ(TProgressArea::EstimatePercent(6000, 5000, 7), 100.0);
    EXPECT_DOUBLE_EQ(TProgressArea::EstimatePercent(10, 0, 7), 100.0);
}

// ---------------------------------------------------------------------------------------------
// Logbook and log file

namespace {
class Logbook : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("daten")) + "/";
        book.LogFileOn = [this] { return fileOn; };
        book.LogbookOn = [this] { return bookOn; };
        book.TimestampText = [] { return QStringLiteral("ZEIT"); };
    }
    // The log file's lines without their stamps.
    QStringList fileLines() const {
        const QString text = QString::fromUtf8(
            QByteArray::fromStdString(vxtest::readFile((folder + "VXShredder.log").toStdString())));
        QStringList lines = text.split("\r\n");
        if (lines.last().isEmpty()) lines.removeLast();
        for (QString& line : lines) {
            const int cut = line.indexOf("   ");
            EXPECT_GT(cut, 0) << line.toStdString() << " carries no stamp";
            line = line.mid(cut + 3);
        }
        return lines;
    }
    QStringList captions() const {
        QStringList out;
        for (int i = 0; i < book.RowCount(); ++i) out << book.Row(i).Caption;
        return out;
    }
    QString folder;
    bool fileOn = true, bookOn = true;
    TLogbook book;
};
}  // namespace

TEST_F(Logbook, AnErrorEntryReachesBothOutputsInTheirOrder) {
    book.SetLogFileActive(true, folder, "Vellumtrex Rirozere");
    ASSERT_TRUE(book.LogFileActive());
    book.AddLogEntry("Löschen fehlgeschlagen", "Zugriff verweigert", true, true, lkError);
    EXPECT_EQ(fileLines(), (QStringList{"StartVellumtrex Rirozere", QString(39, '*'), "!FEHLER!",
                                        "Löschen fehlgeschlagen", "!HINWEIS!",
                                        "Zugriff verweigert"}));
    ASSERT_GE(book.RowCount(), 4);
    const std::pair<const char*, int> top[] = {
        {"Zugriff verweigert", 10}, {"Löschen fehlgeschlagen", -1}, {"!FEHLER!", 12}, {"ZEIT", 13}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(book.Row(i).Caption, QString::fromUtf8(top[i].first));
        EXPECT_EQ(book.Row(i).ImageIndex, top[i].second);
    }

    // The option cleared during the session: no detail, and no item names, reach the file.
    fileOn = false;
    book.AddLogEntry("Warnung", "Detail", true, false, lkWarning);
    book.AddLogEntryEx("Datei: /daten/geheim.txt ", -1, QString(), false, false, lkPlain, true);
    EXPECT_EQ(fileLines().mid(6), (QStringList{"!WARNUNG!", "Warnung"}));
    EXPECT_EQ(book.Row(0).Caption, "Datei: /daten/geheim.txt ");

    // The logbook off: the file still gets its line, the list nothing.
    bookOn = false;
    const int rows = book.RowCount();
    book.AddLogEntry("nur Datei");
    EXPECT_EQ(book.RowCount(), rows);
    EXPECT_EQ(fileLines().last(), "nur Datei");

    // A new start empties the file; switched off, the file stays as it was.
    book.SetLogFileActive(true, folder, "X");
    EXPECT_EQ(fileLines().size(), 2);
    book.SetLogFileActive(false, folder, "X");
    book.AddLogEntry("danach");
    EXPECT_EQ(fileLines().size(), 2);
    bookOn = true;
    book.Clear();
    EXPECT_EQ(book.RowCount(), 0);
    EXPECT_EQ(fileLines().size(), 2);
}

TEST_F(Logbook, BeyondTheRowLimitTheThreeOldestRowsGo) {
    for (int i = 0; i < 2001; ++i) book.AddLogEntry(QString::number(i));
    ASSERT_EQ(book.RowCount(), 2001);
    book.AddLogEntry("neu");
    EXPECT_EQ(book.RowCount(), 1999);
    EXPECT_EQ(book.Row(0).Caption, "neu");
    EXPECT_EQ(book.Row(1998).Caption, "3");
    EXPECT_EQ(book.rowCount(), 1999);
}

TEST_F(Logbook, AFileThatCannotBeOpenedIsReportedInTheLogbook) {
    book.SetLogFileActive(true, folder + "fehlt/", "X");
    EXPECT_FALSE(book.LogFileActive());
    ASSERT_GE(book.RowCount(), 2);
    EXPECT_EQ(book.Row(1).Caption, "!FEHLER!");
    EXPECT_TRUE(book.Row(0).Caption.startsWith("Die Logdatei kann nicht geschrieben werden"));
}

// ---------------------------------------------------------------------------------------------
// The frame: switches of the options page, the logbook page, the log file's start

using FrameServices = FrameTest;

TEST_F(FrameServices, LogbookCommandsAndTheShowButton) {
    auto frame = start();
    TLogbook& book = *frame->Logbook();
    const auto runCommand = [&](const QString& text) {
        frame->aopLogbook->edtCommand->setText(text);
        frame->ExecuteLogbookCommand(text);
    };
    runCommand("CONNECT Tracert");
    EXPECT_EQ(book.Row(0).Caption, "Tracert eingeschaltet");
    EXPECT_EQ(book.Row(0).ImageIndex, 32);
    EXPECT_TRUE(frame->FTracertConnected);
    EXPECT_TRUE(frame->aopLogbook->edtCommand->text().isEmpty());
    runCommand("tracert");
    EXPECT_EQ(book.Row(0).Caption, "Unbekanntes Kommando");
    EXPECT_EQ(book.Row(0).ImageIndex, 12);
    runCommand("disconnect tracert");
    EXPECT_FALSE(frame->FTracertConnected);
#ifdef NDEBUG
    runCommand("absturz");
    EXPECT_EQ(book.Row(0).Caption, "Unbekanntes Kommando");
#else
    EXPECT_THROW(runCommand("absturz"), ECoMyException);
#endif
    frame->miLoeschenClick();
    EXPECT_EQ(book.RowCount(), 0);

    // An exception out of a handler: an error entry and the error box.
    messages.clear();
    frame->HandleException("estabsturz");
    EXPECT_EQ(book.Row(0).Caption, "estabsturz");
    EXPECT_EQ(book.Row(1).Caption, "!FEHLER!");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "estabsturz");

    // The logbook off: "No" keeps the page, "Yes" switches it on and opens it.
    frame->aopSettings->cbLogbuch->setChecked(false);
    vx::ui::TfmYesNoDlg::SetAnswerHook([](vx::ui::TfmYesNoDlg&) { return std::optional<int>(7); });
    frame->btnShowLogbookClick();
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
    EXPECT_FALSE(frame->aopSettings->cbLogbuch->isChecked());
    vx::ui::TfmYesNoDlg::SetAnswerHook([](vx::ui::TfmYesNoDlg&) { return std::optional<int>(6); });
    frame->btnShowLogbookClick();
    EXPECT_TRUE(frame->aopSettings->cbLogbuch->isChecked());
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);
    EXPECT_FALSE(frame->aopLogbook->lblGoto->isHidden());
    frame->aopLogbook->lblGoto->click();
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
}

TEST_F(FrameServices, TheLogFileStartsAfterTheFirstShowAndNamesItemsOnlyWhileWanted) {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.dataHome() + "/VXQuillmark/";
    box.writeFile(folder + "Rirozere.ini", "[General]\r\nLogFile=1\r\n[Messages]\r\n5=0\r\n");
    const std::string log = folder + "VXShredder.log";
    box.writeFile(log, "alte Sitzung\r\n");
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    EXPECT_EQ(vxtest::readFile(log), "alte Sitzung\r\n") << "no log file before the first show";
    EXPECT_TRUE(frame->aopSettings->btnResetMessageIDArray->isEnabled());
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(vxtest::readFile(log).find("alte Sitzung"), std::string::npos);
    EXPECT_NE(vxtest::readFile(log).find("StartVellumtrex Rirozere\r\n"), std::string::npos);

    ShredderProgressCallback(u"/daten/eins.txt", 10, 0, 0, 1, 1);
    frame->aopSettings->cbLogDatei->setChecked(false);
    ShredderProgressCallback(u"/daten/zwei.txt", 10, 0, 0, 1, 1);
    ReportSearchFolder("/daten/ordner", 1);
    const std::string text = vxtest::readFile(log);
    EXPECT_NE(text.find("Datei: /daten/eins.txt"), std::string::npos);
    EXPECT_EQ(text.find("zwei.txt"), std::string::npos);
    EXPECT_EQ(text.find("ordner"), std::string::npos);
    EXPECT_EQ(frame->Logbook()->Row(0).Caption, "Suche in /daten/ordner");

    // The reset button brings every message back.
    frame->aopSettings->btnResetMessageIDArray->click();
    EXPECT_FALSE(frame->aopSettings->btnResetMessageIDArray->isEnabled());
    EXPECT_TRUE(frame->Settings().MessageIDArray[5]);
    tickSuppressBox = true;
    frame->AskQuestionOnce("?", 9, 7);
    EXPECT_FALSE(frame->Settings().MessageIDArray[9]);
    EXPECT_TRUE(frame->aopSettings->btnResetMessageIDArray->isEnabled());
}

TEST(HelpContext, ByPageAndTab) {
    EXPECT_EQ(TfmMain::HelpContextFor(pgSettings, "tsHotkeys", false), 5002);
    EXPECT_EQ(TfmMain::HelpContextFor(pgSettings, "tsRegScan", false), -1);
    EXPECT_EQ(TfmMain::HelpContextFor(pgHome, "", false), 10);
    EXPECT_EQ(TfmMain::HelpContextFor(pgDiskAndPartition, "tsSSDFunktionen", false), 2150);
    EXPECT_EQ(TfmMain::HelpContextFor(pgDiskAndPartition, "", false), 2400);
    EXPECT_EQ(TfmMain::HelpContextFor(pgOnlineTraces, "", true), 4001);
    EXPECT_EQ(TfmMain::WaitingTexts().size(), 20);
    EXPECT_TRUE(TfmMain::WaitingTexts().contains(TfmMain::GetRandomWaitingText()));
}
