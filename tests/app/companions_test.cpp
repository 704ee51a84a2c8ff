// Starting the planner, the task starter and the forensic module, with stand-ins for them.
#include "app/frame/companions.h"

#include <QPushButton>

#include "app/pages/task_planer_page.h"
#include "tests/app/companion_fixture.h"

using vx::app::TCompanions;

namespace {

using CompanionsTest = CompanionTest;

TEST_F(CompanionsTest, ASecondPlanCommandBringsTheRunningPlannerToTheFront) {
    install("Ridaduzad8");
    vx::app::TTaskPlanerPage page(frame);
    page.InitStartState();
    page.btnTaskPlaner->click();
    ASSERT_TRUE(waitFor([&] { return ready("Ridaduzad8"); }));
    page.btnTaskPlaner->click();
    EXPECT_TRUE(waitFor([&] { return count("Ridaduzad8", "tofront") == 1; }));
    EXPECT_EQ(count("Ridaduzad8", "started"), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionsTest, ThePortableCopySaysSoAndStartsNothing) {
    install("Ridaduzad8");
    install("Jobtender8");
    frame.portable = true;
    vx::app::TTaskPlanerPage page(frame);
    page.InitStartState();
    page.btnZeitueberwachung->click();
    page.btnTaskPlaner->click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Diese Funktion ist in der Portable Version nicht verfügbar");
    // Message ID 0: the box offers to switch itself off.
    EXPECT_TRUE(boxes[0].offeredSwitchOff);
    EXPECT_FALSE(page.Companions().StartScheduler());
    EXPECT_FALSE(page.Companions().StartJobtender());
    EXPECT_EQ(count("Ridaduzad8", "started") + count("Jobtender8", "started"), 0);
}

TEST_F(CompanionsTest, MissingProgramsGiveFalseWithoutAWord) {
    TCompanions companions(frame);
    EXPECT_FALSE(companions.StartScheduler());
    EXPECT_FALSE(companions.StartJobtender());
    EXPECT_FALSE(companions.StopJobtender());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionsTest, TheTaskStarterStartsOnceAndStopsOnRequest) {
    install("Jobtender8");
    TCompanions companions(frame);
    companions.FProgramWaitMs = 10000;
    EXPECT_FALSE(companions.StopJobtender());
    EXPECT_TRUE(companions.StartJobtender());
    ASSERT_TRUE(waitFor([&] { return ready("Jobtender8"); }));
    EXPECT_TRUE(companions.StartJobtender());
    EXPECT_EQ(count("Jobtender8", "started"), 1);
    // It shows no window: the terminate signal ends it.
    EXPECT_TRUE(companions.StopJobtender());
    EXPECT_TRUE(waitFor([&] { return !running("Jobtender8"); }));
}

TEST_F(CompanionsTest, WithoutTheForensicModuleItsQuestionComesEvenWhenSwitchedOff) {
    frame.ids[vx::app::kForensicQuestionId] = false;
    TCompanions companions(frame);
    companions.CheckAndStartForensicTool();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith("Das Forensik-Modul ist im Anwendungspfad nicht vorhanden."));
    EXPECT_TRUE(boxes[0].autoClose);
    EXPECT_EQ(boxes[0].autoCloseSeconds, 10);
    EXPECT_EQ(boxes[0].autoCloseResult, vx::ui::mrNo);
    EXPECT_FALSE(boxes[0].offeredSwitchOff);
    EXPECT_TRUE(frame.opened.empty());  // it answered No by itself

    nextAnswer = vx::ui::mrYes;
    companions.CheckAndStartForensicTool();
    ASSERT_EQ(frame.opened.size(), 1u);
    EXPECT_TRUE(frame.opened[0].startsWith("https://"));

    EXPECT_FALSE(companions.StartOrActivateForensicTool());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, "Datei Thumbscope nicht gefunden");
}

TEST_F(CompanionsTest, TheForensicModuleIsStartedOnceThenBroughtToTheFront) {
    install("Thumbscope");
    TCompanions companions(frame);
    companions.CheckAndStartForensicTool();
    ASSERT_TRUE(waitFor([&] { return ready("Thumbscope"); }));
    EXPECT_TRUE(companions.StartOrActivateForensicTool());
    EXPECT_TRUE(waitFor([&] { return count("Thumbscope", "tofront") == 1; }));
    EXPECT_EQ(count("Thumbscope", "started"), 1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
