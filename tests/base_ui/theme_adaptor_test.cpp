#include "base/ui/theme_adaptor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

#include "base/ui/style_manager.h"
#include "tests/support/sandbox.h"

using namespace vx::ui;

namespace {

const QColor kPreset("#123456");

QString shippedThemes() {
    return QStringLiteral(VX_THEMES_DIR);
}

QString writeStyle(const std::string& name, const std::string& text) {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile("Themes/" + name, text));
}

void preset(QWidget* w) {
    QPalette p = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Window, QPalette::ButtonText, QPalette::Base,
                      QPalette::Link, QPalette::Text})
        p.setColor(role, kPreset);
    w->setPalette(p);
}

QColor role(const QWidget* w, QPalette::ColorRole r) {
    return w->palette().color(QPalette::Active, r);
}

class MyRadio : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;
};

class ThemeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(LoadStylesFromThemesFolder(shippedThemes()), 2); }
    void TearDown() override { TStyleManager::Reset(); }
};

// A form with one widget of each case that matters, every colour preset.
struct Form {
    QWidget form;
    QLabel* label = new QLabel("Text", &form);
    QLabel* keepOut = new QLabel("99", &form);
    QLabel* alternative = new QLabel("<a href=\"x\">11</a>", &form);
    QGroupBox* panel = new QGroupBox("Panel", &form);
    QGroupBox* panel11 = new QGroupBox("Panel 11", &form);
    MyRadio* radio = new MyRadio("Abgeleitet", &form);
    QPushButton* exact = new QPushButton("a", &form);
    QPushButton* otherCase = new QPushButton("b", &form);
    QLineEdit* edit11 = new QLineEdit(&form);
    QTabWidget* pager = new QTabWidget(&form);
    QCheckBox* onPage = new QCheckBox("Auf Seite");
    QTabBar* tabSet = new QTabBar(&form);
    QDialog* nested = new QDialog(&form);
    QLabel* nestedLabel = new QLabel("innen", nested);

    Form() {
        keepOut->setProperty("tag", 99);
        alternative->setProperty("tag", 11);
        panel11->setProperty("tag", 11);
        edit11->setProperty("tag", 11);
        tabSet->setProperty("tag", 11);
        exact->setObjectName("btnStart_notheming");
        otherCase->setObjectName("btnStart_NoTheming");
        auto* page = new QWidget;
        onPage->setParent(page);
        pager->addTab(page, "Seite");
        tabSet->addTab("Eins");
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(keepOut),
                           static_cast<QWidget*>(alternative), static_cast<QWidget*>(panel),
                           static_cast<QWidget*>(panel11), static_cast<QWidget*>(radio),
                           static_cast<QWidget*>(exact), static_cast<QWidget*>(otherCase),
                           static_cast<QWidget*>(edit11), static_cast<QWidget*>(onPage),
                           static_cast<QWidget*>(nestedLabel)})
            preset(w);
    }
};

}  // namespace

TEST_F(ThemeTest, StyleFilesLoadWhenValidAndDeriveMissingRoles) {
    EXPECT_EQ(TStyleManager::StyleNames(), (QStringList{"Windows10 Clear Day", "Windows10 Dark"}));

    writeStyle("kein-name.vsf", "[Palette]\nWindow=#000000\n");
    writeStyle("farbe.vsf", "[Style]\nName=Farbe\n[Palette]\nWindow=#12345\n");
    writeStyle("rolle.vsf", "[Style]\nName=Rolle\n[Palette]\nFenster=#000000\n");
    writeStyle("knapp.vsf",
               "[Style]\nName=Knapp\n[Palette]\nWindow=#101010\nDisabled.WindowText=#777777\n"
               "[StyleColors]\nscBorder=#ABCDEF\nscSpaeter=#000000\n"
               "[StyleSheet]\nQLabel { color: red; }\n[Kein Abschnitt]\n");
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/Themes";
    EXPECT_EQ(LoadStylesFromThemesFolder(folder), 1);
    EXPECT_EQ(LoadStylesFromThemesFolder(folder + "/fehlt"), 0);
    ASSERT_TRUE(TStyleManager::IsStyleRegistered("Knapp"));

    TVisualStyle knapp;
    ASSERT_TRUE(TStyleManager::LoadFromFile(folder + "/knapp.vsf", knapp));
    EXPECT_EQ(knapp.Color(TStyleColor::scPanel), QColor("#101010"));
    EXPECT_EQ(knapp.Color(TStyleColor::scBorder), QColor("#ABCDEF"));
    EXPECT_EQ(knapp.Palette.color(QPalette::Disabled, QPalette::WindowText), QColor("#777777"));
    // Everything after [StyleSheet] is the sheet, section-like lines included.
    EXPECT_EQ(knapp.StyleSheet, "QLabel { color: red; }\n[Kein Abschnitt]\n\n");
    QString why;
    TVisualStyle bad;
    EXPECT_FALSE(TStyleManager::LoadFromFile(folder + "/farbe.vsf", bad, &why));
    EXPECT_TRUE(why.contains("bad colour"));
}

TEST_F(ThemeTest, SwitchingStylesChangesTheApplicationAndTheGetters) {
    const QPalette system = QApplication::palette();
    EXPECT_FALSE(TStyleManager::TrySetStyle("Aqua Graphite"));
    EXPECT_TRUE(TStyleManager::ActiveStyleName().isEmpty());

    ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 Dark"));
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "Windows10 Dark");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#2B2B2B"));
    EXPECT_TRUE(qApp->styleSheet().contains("QToolTip"));
    EXPECT_EQ(TThemeAdaptor::GetPanelColor(), QColor("#2B2B2B"));
    EXPECT_EQ(TThemeAdaptor::GetNormalTextColor(), QColor("#DADADA"));
    EXPECT_EQ(TThemeAdaptor::GetHotTextColor(), QColor("#4CC2FF"));
    EXPECT_EQ(TThemeAdaptor::GetGridCaptionColor(), QColor("#363636"));

    ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 Clear Day"));
    EXPECT_EQ(TThemeAdaptor::GetPanelColor(), QColor("#F3F7FB"));
    EXPECT_EQ(TThemeAdaptor::GetLabelTextColor(), QColor("#1E1E1E"));
    EXPECT_FALSE(TStyleManager::TrySetStyle("gibt es nicht"));
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "Windows10 Clear Day");

    ASSERT_TRUE(TStyleManager::TrySetStyle(""));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), system.color(QPalette::Window));
    EXPECT_EQ(TThemeAdaptor::GetPanelColor(), system.color(QPalette::Window));

    TThemeAdaptor::AdaptAdvOfficeHint();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), system.color(QPalette::WindowText));
}

TEST_F(ThemeTest, AdaptationHonoursTagsNamesAndKinds) {
    ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 Dark"));
    Form f;
    TThemeAdaptor::AdaptFormToCurrentTheme(nullptr);
    TThemeAdaptor::AdaptFormToCurrentTheme(&f.form);

    EXPECT_EQ(role(f.label, QPalette::WindowText), QColor("#F0F0F0"));
    EXPECT_EQ(role(f.label, QPalette::Link), kPreset);
    EXPECT_EQ(role(f.keepOut, QPalette::WindowText), kPreset);
    EXPECT_EQ(role(f.alternative, QPalette::Link), QColor("#FFFFFF"));  // sfButtonTextHot
    EXPECT_EQ(role(f.panel, QPalette::Window), kPreset);
    EXPECT_TRUE(f.panel->styleSheet().isEmpty());
    EXPECT_EQ(role(f.panel11, QPalette::Window), QColor("#2B2B2B"));
    EXPECT_EQ(role(f.panel11, QPalette::WindowText), QColor("#DADADA"));
    EXPECT_EQ(role(f.radio, QPalette::WindowText), QColor("#F0F0F0"));
    EXPECT_EQ(role(f.exact, QPalette::ButtonText), kPreset);
    EXPECT_TRUE(f.exact->styleSheet().isEmpty());
    // The form's one sheet draws a control by its kind; one left out has none.
    EXPECT_FALSE(f.exact->property("vxAdapt").isValid());
    EXPECT_EQ(f.edit11->property("vxAdapt").toString(), "editAlt");
    EXPECT_TRUE(f.form.styleSheet().contains("QLineEdit[vxAdapt=\"editAlt\"]"));
    // Form names are written in any case: the main pager is `aopMain_noTheming`.
    EXPECT_EQ(role(f.otherCase, QPalette::ButtonText), kPreset);
    EXPECT_TRUE(f.otherCase->styleSheet().isEmpty());
    EXPECT_EQ(role(f.edit11, QPalette::Base), QColor("#2B2B2B"));  // scPanel, not scEdit
    EXPECT_FALSE(f.edit11->styleSheet().contains("border"));
    EXPECT_EQ(role(f.onPage, QPalette::WindowText), QColor("#F0F0F0"));
    EXPECT_EQ(role(f.tabSet, QPalette::Window), QColor("#C0C0C0"));
    // The pager's own tab bar belongs to the pager, not to the tab-set row.
    EXPECT_TRUE(f.pager->tabBar()->styleSheet().isEmpty());
    EXPECT_EQ(role(f.nestedLabel, QPalette::WindowText), kPreset);

    EXPECT_TRUE(TThemeAdaptor::IsExcludedFromTheming(f.keepOut));
    EXPECT_TRUE(TThemeAdaptor::IsExcludedFromTheming(f.exact));
    EXPECT_TRUE(TThemeAdaptor::IsExcludedFromTheming(f.otherCase));
}

TEST_F(ThemeTest, ReadaptingAfterASwitchGivesTheNewColoursAndKeepsOwnSheets) {
    ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 Dark"));
    Form f;
    f.otherCase->setObjectName("btnPlain");  // an ordinary button here
    f.otherCase->setStyleSheet("QPushButton { font-weight: bold; }");
    TThemeAdaptor::AdaptFormToCurrentTheme(&f.form);
    const QString darkSheet = f.form.styleSheet();
    TThemeAdaptor::AdaptFormToCurrentTheme(&f.form);
    EXPECT_EQ(f.form.styleSheet(), darkSheet);
    EXPECT_EQ(f.otherCase->styleSheet(), "QPushButton { font-weight: bold; }");

    ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 Clear Day"));
    // Adapted widgets keep the old colours until they are adapted again.
    EXPECT_EQ(role(f.label, QPalette::WindowText), QColor("#F0F0F0"));
    TThemeAdaptor::AdaptFormToCurrentTheme(&f.form);
    EXPECT_EQ(role(f.label, QPalette::WindowText), QColor("#1E1E1E"));
    EXPECT_EQ(role(f.panel11, QPalette::Window), QColor("#F3F7FB"));
    EXPECT_EQ(role(f.tabSet, QPalette::Window), QColor("#C0C0C0"));  // its own tones
    EXPECT_EQ(f.otherCase->styleSheet(), "QPushButton { font-weight: bold; }");
    EXPECT_TRUE(f.form.styleSheet().contains("#e3effa"));
    EXPECT_FALSE(f.form.styleSheet().contains(darkSheet));
    EXPECT_EQ(role(f.keepOut, QPalette::WindowText), kPreset);
}
