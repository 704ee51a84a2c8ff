// Colour schemes of the styles, the tray notices, the presence indicators and the shutdown from
// the tray menu, on a main window created the way the program creates it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include "app/frame/alert_window.h"
#include "app/frame/shredder_style.h"
#include "app/frame/tray.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "base/ui/contrast.h"
#include "base/ui/style_manager.h"
#include "frame_fixture.h"
#include "platform/ipc_mutex.h"
#include "platform/system_shutdown.h"

using namespace vx::app;

namespace {

class TrayStyleTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        TTray::SetAvailableForTesting(true);
    }
    void TearDown() override {
        TTray::SetAvailableForTesting(std::nullopt);
        vx::platform::setShutdownBackendForTesting(nullptr);
        vx::ui::TStyleManager::Reset();
        FrameTest::TearDown();
    }
};

}  // namespace

TEST(ShredderStyles, SchemeColoursFollowTheTables) {
    EXPECT_EQ(SchemeColors(sstyleW10ClearDay).Link, QColor(0x05, 0x88, 0xF3));
    EXPECT_EQ(SchemeColors(sstyleW10ClearDay).ButtonImages, "vilButtonsBlue");
    EXPECT_EQ(SchemeColors(sstyleW10Dark).ButtonImages, "vilButtonsWhite");
    EXPECT_EQ(SchemeColors(sstyleAuric).Separator, QColor(0xFF, 0xDF, 0xAF));
    EXPECT_EQ(SchemeColors(sstyleW10Blue).SeverityFont[2], QColor(0xFF, 0xAC, 0xAC));
    EXPECT_EQ(SchemeColors(sstyleW10ClearDay).SeverityFont[0], QColor(0xA0, 0xE2, 0x1A));
    EXPECT_EQ(TabBorderColor(2), QColor(0xBE, 0x00, 0x59));
    EXPECT_EQ(TabBorderColor(7), QColor(0x6F, 0xC3, 0xEC));
    EXPECT_TRUE(StatusInfoText(sstyleW10ClearDay).contains("lightcolor=\"#89CCF6\""));
    EXPECT_FALSE(StatusInfoText(sstyleW10ClearDay).contains("#spacercolor#"));
}

TEST(ShredderStyles, TheSecondStylerSparesExactNoThemingNamesAndTag99) {
    QLabel spared, restyled, tagged;
    spared.setObjectName("acpTaskStarterActivity_notheming");
    restyled.setObjectName("aopMain_noTheming");
    tagged.setProperty("tag", 99);
    EXPECT_FALSE(AdvFormStyler1ApplyStyle(&spared));
    EXPECT_TRUE(AdvFormStyler1ApplyStyle(&restyled));
    EXPECT_FALSE(AdvFormStyler1ApplyStyle(&tagged));
}

TEST_F(TrayStyleTest, StyleNamesChooseTheSchemeAndUnknownNamesKeepIt) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    frame->show();
    frame->SetActiveStyle("Coral");
    EXPECT_EQ(frame->ShredderStyle, sstyleW10ClearDay);
    // The scheme's link colour, shifted in lightness only as far as the label's ground needs.
    const auto link = [&](QRgb scheme) {
        QLabel* label = frame->aopHome->lblRegScanner;
        return vx::ui::ReadableOn(QColor(scheme), label->palette().color(label->backgroundRole()));
    };
    EXPECT_EQ(frame->aopHome->lblRegScanner->palette().color(QPalette::Link), link(0x0588F3));
    EXPECT_EQ(frame->aopHome->btnRoomOn->property("vxSchemeColor").value<QColor>(),
              QColor(0x96D4FB));
    frame->SetActiveStyle("Auric");
    EXPECT_EQ(frame->ShredderStyle, sstyleAuric);
    EXPECT_EQ(frame->aopHome->lblRegScanner->palette().color(QPalette::Link), link(0x00FFFF));
    EXPECT_EQ(frame->aopHome->acpTaskStarterActivity_notheming->CircleColor(), QColor(0x444444));
    frame->SetActiveStyle("Nirgendwo");
    EXPECT_EQ(frame->ShredderStyle, sstyleAuric);
    EXPECT_EQ(frame->ActiveStyle(), "Nirgendwo");

    // The same name again: no adaptation pending, no new notice window.
    const int popUps = frame->Tray()->PopUpCreations;
    frame->SetActiveStyle("Nirgendwo");
    EXPECT_EQ(frame->Tray()->PopUpCreations, popUps);
    EXPECT_FALSE(frame->FNeedsThirdPartyAdaption);
    frame->SetActiveStyle("Windows10 Blue");
    EXPECT_EQ(frame->Tray()->PopUpCreations, popUps + 1);
    EXPECT_EQ(frame->Tray()->thePopUp->property("tag").toInt(), 99);
}

TEST_F(TrayStyleTest, OnlyTheFirstFourMinimisationsShowTheNotice) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    frame->show();
    ASSERT_FALSE(frame->FbApplicationStarts);
    for (int i = 0; i < 11; ++i) {
        frame->MinimizeToTray();
        EXPECT_FALSE(frame->isVisible());
        frame->BringMainFormToFront();
    }
    EXPECT_EQ(frame->Tray()->NoticesShown, 4);
    EXPECT_EQ(frame->FRookie, 10);
    QTextDocument doc;
    doc.setHtml(frame->Tray()->thePopUp->Message());
    EXPECT_TRUE(doc.toPlainText().startsWith("Vellumtrex Rirozere"));
    // Forced notices still show.
    frame->ShowTrayNotice("Titel", "Text", true);
    EXPECT_EQ(frame->Tray()->NoticesShown, 5);
}

TEST_F(TrayStyleTest, WithoutANotificationAreaMinimisingIsAnOrdinaryMinimise) {
    TTray::SetAvailableForTesting(false);
    auto frame = start();
    frame->show();
    frame->MinimizeToTray();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->Tray()->NoticesShown, 0);
    EXPECT_EQ(frame->FRookie, 0);
}

TEST(TrayNotice, LongTextsAreCutAndWrapped) {
    QString text;
    for (int i = 0; text.size() < 300; ++i) text += QStringLiteral("Wort%1 ").arg(i);
    text = text.left(300);
    const QString body = TrayNoticeBody(text);
    QString joined = body;
    joined.replace("<br>", " ");
    EXPECT_TRUE(joined.endsWith(" ..."));
    EXPECT_EQ(joined.simplified(), (text.left(250) + " ...").simplified());
    for (const QString& line : body.split("<br>")) EXPECT_LE(line.size(), 45) << line.toStdString();
    EXPECT_EQ(TrayNoticeBody(text.left(255)), TrayNoticeBody(text.left(255)).left(1000));
    EXPECT_FALSE(TrayNoticeBody(text.left(255)).endsWith(" ..."));
}

TEST_F(TrayStyleTest, TheTaskStarterIndicatorFollowsAProgramHoldingItsMutex) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        auto mutex = vx::platform::NamedMutex::tryAcquire("VXMJT301");
        char c = mutex ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, '1');
    TActivityIndicator* indicator = frame->aopHome->acpTaskStarterActivity_notheming;
    ASSERT_TRUE(waitFor([&] { return indicator->property("tag").toInt() == 1; }, 5000));
    EXPECT_TRUE(indicator->Busy());
    EXPECT_EQ(indicator->toolTip(), "Aufgabenstarter ist <b>AN</b>");
    (void)!write(release[1], "x", 1);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return indicator->property("tag").toInt() == 0; }, 5000));
    EXPECT_EQ(indicator->toolTip(), "Aufgabenstarter ist <b>AUS</b>");
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(TrayStyleTest, ShutdownIsAskedUnforcedAndARefusalIsReported) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    std::vector<std::string> asked;
    vx::platform::setShutdownBackendForTesting(
        [&](vx::platform::ShutdownAction, const std::vector<std::string>& argv, std::string& error) {
            asked = argv;
            error = "Interactive authentication required.";
            return false;
        });
    // "Nein": nothing happens.
    int answer = vx::ui::mrNo;
    vx::ui::TfmYesNoDlg::SetAnswerHook([&](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
        QTextDocument doc;
        doc.setHtml(dlg.HTMLabel1->text());
        messages.push_back(doc.toPlainText());
        return answer;
    });
    frame->acShutdownSystemExecute();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(frame->FAlreadyDeinitialized);
    // "Ja": saved first, then logind is asked without force; its refusal reaches the user.
    answer = vx::ui::mrYes;
    messages.clear();
    frame->acShutdownSystemExecute();
    EXPECT_TRUE(frame->FAlreadyDeinitialized);
    EXPECT_GE(frame->FSaveCount, 1);
    ASSERT_FALSE(asked.empty());
    for (const std::string& arg : asked) {
        EXPECT_EQ(arg.find("force"), std::string::npos);
        EXPECT_EQ(arg.find("ignore"), std::string::npos);
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].indexOf("Interactive authentication required."), -1);
}
