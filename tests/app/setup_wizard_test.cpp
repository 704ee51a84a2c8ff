// The setup wizard: borrowed controls go back exactly, the buttons lead through the cards, and the
// first start shows it and marks the version as seen.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <map>

#include "app/frame/setup_wizard.h"
#include "app/setup_wizard_steps.h"
#include "base/profile_ini_file.h"
#include "tests/app/frame_fixture.h"

using namespace vx::app;

namespace {

struct Home {
    QWidget* parent;
    int index;
    QRect geometry;
    QMargins margins;
    bool visible;
};

// A window with an options page of its own: the controls the wizard borrows, in a box layout, a
// grid and a nested layout, with margins of their own.
class WizardHost : public QWidget {
  public:
    WizardHost() {
        resize(800, 640);  // the size the wizard gives the window
        auto* outer = new QVBoxLayout(this);
        page = new QWidget(this);
        outer->addWidget(page);
        auto* box = new QVBoxLayout(page);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            controls[QString::fromLatin1(name)] = w;
            return w;
        };
        box->addWidget(new QLabel("before", page));
        box->addWidget(add(new QComboBox(page), "cbBoxSkins"));
        auto* grid = new QGridLayout;
        box->addLayout(grid);
        grid->addWidget(add(new QRadioButton("schnell", page), "rgFastOverwrite"), 0, 0);
        grid->addWidget(add(new QRadioButton("plus", page), "rgCryptoRandiomPlus"), 1, 0);
        grid->addWidget(add(new QRadioButton("bsi", page), "rgBSI2011VS"), 2, 0);
        grid->addWidget(add(new QCheckBox("verify", page), "cbIncludeVerify"), 2, 1);
        box->addWidget(add(new QSpinBox(page), "eslRounds"));
        controls["eslRounds"]->setContentsMargins(3, 4, 5, 6);
        box->addWidget(add(new QCheckBox("auto", page), "cbAutoOnline"));
        box->addWidget(add(new QPushButton("Vorschlagen", page), "btnSuggestSecureZones"));
        box->addWidget(add(new QCheckBox("autorun", page), "cbAutorunWipezone"));
        controls["cbAutorunWipezone"]->setVisible(false);
        box->addWidget(add(new QPushButton("Überwachen", page), "btnStartWipezone"));
        box->addWidget(new QLabel("after", page));
        wizard = new TSetupWizard(this);
        wizard->FindControl = [this](const QString& name) -> QWidget* {
            auto it = controls.find(name);
            return it == controls.end() ? nullptr : it->second;
        };
        show();
        QCoreApplication::processEvents();
    }

    std::map<QString, Home> homes() const {
        std::map<QString, Home> result;
        for (const auto& [name, w] : controls) {
            QWidget* parent = w->parentWidget();
            QLayout* holder = nullptr;
            for (QLayout* l : parent->findChildren<QLayout*>())
                if (l->indexOf(w) >= 0) holder = l;
            if (parent->layout() && parent->layout()->indexOf(w) >= 0) holder = parent->layout();
            int index = holder ? holder->indexOf(w) : -1;
            if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
                int r, c, rs, cs;
                grid->getItemPosition(index, &r, &c, &rs, &cs);
                index = 1000 + r * 10 + c;
            }
            result[name] = {parent, index, w->geometry(), w->contentsMargins(), w->isVisibleTo(parent)};
        }
        return result;
    }

    QWidget* page;
    TSetupWizard* wizard;
    std::map<QString, QWidget*> controls;
};

void expectSameHomes(const std::map<QString, Home>& before, const std::map<QString, Home>& after) {
    for (const auto& [name, home] : before) {
        SCOPED_TRACE(name.toStdString());
        const Home& now = after.at(name);
        EXPECT_EQ(now.parent, home.parent);
        EXPECT_EQ(now.index, home.index);
        EXPECT_EQ(now.geometry, home.geometry);
        EXPECT_EQ(now.margins, home.margins);
        EXPECT_EQ(now.visible, home.visible);
    }
}

}  // namespace

TEST(SetupWizard, CancelOnEveryCardGivesEveryControlBackAndLeavesNoSpacer) {
    WizardHost host;
    const auto before = host.homes();
    for (int card = 0; card <= 5; ++card) {
        SCOPED_TRACE(card);
        host.wizard->ShowSetupWizard();
        for (int press = 0; press < card; ++press) host.wizard->btnNextAssistent->click();
        EXPECT_EQ(host.wizard->ActiveCard(), card);
        EXPECT_TRUE(host.wizard->Active());
        host.wizard->btnCancelWizard->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(host.wizard->Active());
        EXPECT_TRUE(host.wizard->isHidden());
        expectSameHomes(before, host.homes());
        EXPECT_TRUE(host.findChildren<QWidget*>("wizardSpacer").isEmpty());
        EXPECT_TRUE(host.findChildren<QWidget*>("wizardSeparator").isEmpty());
        EXPECT_EQ(host.wizard->btnNextAssistent->text(), "Weiter >");
    }
}

TEST(SetupWizard, FourPressesReachFinishTheFifthCloses) {
    WizardHost host;
    const auto before = host.homes();
    host.wizard->ShowSetupWizard();
    host.wizard->btnNextAssistent->click();
    // The look step shows its control in the scroll box, the method step its buttons.
    EXPECT_TRUE(host.wizard->sbWizard->widget()->isAncestorOf(host.controls["cbBoxSkins"]));
    host.wizard->btnNextAssistent->click();
    EXPECT_FALSE(host.wizard->sbWizard->widget()->isAncestorOf(host.controls["cbBoxSkins"]));
    EXPECT_TRUE(host.wizard->sbWizard->widget()->isAncestorOf(host.controls["rgBSI2011VS"]));
    EXPECT_GE(host.controls["eslRounds"]->contentsMargins().left(), 30);
    host.wizard->btnNextAssistent->click();
    // The browser step without its tree: its texts are left out with it.
    EXPECT_TRUE(host.wizard->WizardLabel("hlblWizardSubSub4")->isHidden());
    EXPECT_FALSE(host.wizard->WizardLabel("hlblWizardSubSub1")->isHidden());
    host.wizard->btnNextAssistent->click();
    EXPECT_EQ(host.wizard->btnNextAssistent->text(), "Weiter >");
    EXPECT_EQ(host.wizard->ActiveCard(), 4);
    host.wizard->btnNextAssistent->click();
    EXPECT_EQ(host.wizard->ActiveCard(), 5);
    EXPECT_EQ(host.wizard->btnNextAssistent->text(), "Fertigstellen");
    EXPECT_TRUE(host.wizard->sbWizard->widget()->isAncestorOf(host.controls["btnStartWipezone"]));
    host.wizard->btnNextAssistent->click();
    EXPECT_FALSE(host.wizard->Active());
    EXPECT_EQ(host.wizard->btnNextAssistent->text(), "Weiter >");
    EXPECT_EQ(host.wizard->ActiveCard(), 0);
    expectSameHomes(before, host.homes());
}

TEST(SetupWizard, OnlyHttpsLinksOpen) {
    EXPECT_TRUE(IsWizardLinkOpened("https://www.vellumtrex.example/"));
    EXPECT_FALSE(IsWizardLinkOpened("http://www.vellumtrex.example/"));
    EXPECT_FALSE(IsWizardLinkOpened("HTTPS://x"));
    EXPECT_FALSE(IsWizardLinkOpened("file:///etc/passwd"));
    EXPECT_EQ(WithSpacerColor("a #spacercolor# b #spacercolor#", "#102030"), "a #102030 b #102030");
}

TEST_F(FrameTest, TheFirstStartShowsTheWizardAndMarksTheVersionAsSeen) {
    auto frame = start();
    ASSERT_FALSE(frame->Terminating());
    ASSERT_TRUE(frame->FbFirstStart);
    frame->WMFirstStartNotice();
    EXPECT_TRUE(frame->FbWizardActive);
    EXPECT_TRUE(frame->SetupWizard()->Active());
    ASSERT_NE(frame->SettingsFile(), nullptr);
    EXPECT_FALSE(frame->SettingsFile()->ReadBool("General", VX_TEST_FILE_VERSION, true));
    // Minimising to the tray ends it.
    frame->SetWizardActive(false);
    EXPECT_FALSE(frame->SetupWizard()->Active());
}

// Through every step of the wizard in the real window: a wheel turned over a value box the user
// has not chosen scrolls the page and leaves the value, and the zone step lends the logon box
// with its caption beside it.
TEST_F(FrameTest, TheWizardsStepsKeepTheirValuesUnderTheWheelAndTheZoneBoxItsCaption) {
    auto frame = start();
    frame->resize(1024, 768);
    frame->show();
    frame->WMFirstStartNotice();
    TSetupWizard* wizard = frame->SetupWizard();
    ASSERT_TRUE(wizard->Active());
    int spinBoxesSeen = 0;
    bool zoneBoxSeen = false;
    for (int step = 0; step < 10 && wizard->Active(); ++step) {
        wizard->btnNextAssistentClick();
        QCoreApplication::processEvents();
        for (QAbstractSpinBox* box : wizard->sbWizard->widget()->findChildren<QAbstractSpinBox*>()) {
            if (!box->isVisible() || box->hasFocus()) continue;
            ++spinBoxesSeen;
            const QString before = box->text();
            const QPointF at(box->width() / 2.0, box->height() / 2.0);
            QWheelEvent wheel(at, box->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            EXPECT_EQ(box->text(), before) << box->objectName().toStdString();
        }
        for (QCheckBox* box : wizard->sbWizard->widget()->findChildren<QCheckBox*>(QStringLiteral("cbAutorunWipezone"))) {
            if (!box->isVisible()) continue;
            zoneBoxSeen = true;
            bool captioned = false;
            for (QLabel* label : wizard->sbWizard->widget()->findChildren<QLabel*>())
                if (label->buddy() == box && label->isVisible() && label->text().contains("Anmeldung"))
                    captioned = true;
            EXPECT_TRUE(captioned) << "the zone step's check box has no caption";
        }
    }
    EXPECT_GT(spinBoxesSeen, 0);
    EXPECT_TRUE(zoneBoxSeen);
}

// The wizard makes the window small and centred while it runs and gives the window its size back
// when it ends; a maximised window stays maximised throughout.
TEST_F(FrameTest, TheWizardGivesTheWindowItsSizeBackAndLeavesAMaximisedOneMaximised) {
    auto frame = start();
    frame->show();
    frame->setGeometry(20, 30, 1000, 700);
    frame->WMFirstStartNotice();
    ASSERT_TRUE(frame->SetupWizard()->Active());
    EXPECT_EQ(frame->size(), frame->minimumSize());
    frame->SetWizardActive(false);
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 1000, 700));

    frame->showMaximized();
    QCoreApplication::processEvents();
    frame->SetupWizard()->ShowSetupWizard();
    frame->SetWizardActive(true);
    EXPECT_TRUE(frame->isMaximized());
    frame->SetWizardActive(false);
    EXPECT_TRUE(frame->isMaximized());
}
