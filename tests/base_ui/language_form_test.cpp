#include "base/ui/language_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "base/language.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

// A small form as the programs build them: named controls with built-in German texts.
struct TestForm {
    TestForm() {
        form.setObjectName("fmMain");
        form.setWindowTitle("Eingebaut");
        auto* layout = new QVBoxLayout(&form);
        auto add = [&](QWidget* widget, const char* name) {
            widget->setObjectName(name);
            layout->addWidget(widget);
        };
        add(btnStart = new QPushButton("Start"), "btnStart");
        add(btnPound = new QPushButton("x"), "btnPound");
        add(cbOverwrite = new QCheckBox("x"), "cbOverwrite");
        add(lblPlain = new QLabel("x"), "lblPlain");
        add(hlblInfo = new QLabel("x"), "hlblInfo");
        hlblInfo->setTextFormat(Qt::RichText);
        add(lblUntouched = new QLabel("Bleibt"), "lblUntouched");
        add(cbMethod = new QComboBox, "cbMethod");
        cbMethod->addItems({"a", "b", "c", "d"});
        cbMethod->setCurrentIndex(1);
        add(cbWords = new QComboBox, "cbWords");
        add(memo = new QPlainTextEdit("alt"), "mmInfo");

        add(rgLevel = new QGroupBox("x"), "rgLevel");
        auto* radioLayout = new QVBoxLayout(rgLevel);
        for (int i = 0; i < 2; ++i) radioLayout->addWidget(new QRadioButton("r", rgLevel));

        add(tabs = new QTabWidget, "pcSettings");
        tsGeneral = new QWidget;
        tsGeneral->setObjectName("tsGeneral");
        tabs->addTab(tsGeneral, "x");

        add(tree = new QTreeWidget, "lvFiles");

        menu = new QMenu("x", &form);
        menu->setObjectName("mnuFile");
        acExit = new QAction("x", &form);
        acExit->setObjectName("acExit");
        menu->addAction(acExit);
    }

    QWidget form;
    QPushButton *btnStart, *btnPound;
    QCheckBox* cbOverwrite;
    QLabel *lblPlain, *hlblInfo, *lblUntouched;
    QComboBox *cbMethod, *cbWords;
    QPlainTextEdit* memo;
    QGroupBox* rgLevel;
    QTabWidget* tabs;
    QWidget* tsGeneral;
    QTreeWidget* tree;
    QMenu* menu;
    QAction* acExit;
};

class LanguageForm : public ::testing::Test {
protected:
    void SetUp() override {
        SetLanguageMessageHandler([this](const QString& text) { messages.append(text); });
    }
    void TearDown() override { SetLanguageMessageHandler({}); }

    QString writeDocument(const QByteArray& xml) {
        return QString::fromStdString(
            vxtest::Sandbox::current().writeFile("prog/VXShredderGE.xml", xml.toStdString()));
    }

    QStringList messages;
};

QStringList radioTexts(QGroupBox* group) {
    QStringList texts;
    for (auto* button : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (!button->isHidden()) texts.append(button->text());
    return texts;
}

QStringList comboItems(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    return items;
}

}  // namespace

TEST_F(LanguageForm, TranslatesCaptionsHintsAndLists) {
    const QString path = writeDocument(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<Lang>\n"
        " <fmMain Caption=\"Vellumtrex Rirozere\"/>\n"
        " <btnStart Caption=\"&amp;Starten\" Hint=\"Startet crlf die L\xF6schung\"/>\n"
        " <btnPound Caption=\"5 &amp;pound;\"/>\n"
        " <cbOverwrite Caption=\"\xDC\x62\x65rschreiben\" Hint=\"Tipp\"/>\n"
        " <lblPlain Caption=\"ZeileCRLFZwei\"/>\n"
        " <hlblInfo Caption=\"&lt;b&gt;5 &amp;pound;&lt;/b&gt;\"/>\n"
        " <cbMethod List=\"Schnell,Sicher,Gutmann\"/>\n"
        " <cbWords List='Eins Zwei,\"Drei Vier\"'/>\n"
        " <mmInfo Caption=\"Neu\"/>\n"
        " <rgLevel Caption=\"Stufe\" List=\"Anf\xE4nger , Sehr erfahren,Profi\"/>\n"
        " <tsGeneral Caption=\"Allgemein\" Hint=\"Seite\"/>\n"
        " <lvFiles List='Name,Gr\xF6\xDF\x65,\"Letzte \xC4nderung\"'/>\n"
        " <mnuFile Caption=\"&amp;Datei\"/>\n"
        " <acExit Caption=\"Beenden\" Hint=\"Programm beenden\"/>\n"
        "</Lang>\n");
    TestForm f;
    LanguageDocument document;
    TranslateForm(path, &document, &f.form);

    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(document.isActive());
    EXPECT_EQ(f.form.windowTitle(), "Vellumtrex Rirozere");
    EXPECT_EQ(f.btnStart->text(), "&Starten");
    EXPECT_EQ(f.btnStart->toolTip(), QString::fromUtf8("Startet \n die Löschung"));
    // References are decoded in HTML labels only.
    EXPECT_EQ(f.btnPound->text(), "5 &pound;");
    EXPECT_EQ(f.hlblInfo->text(), QString::fromUtf8("<b>5 £</b>"));
    EXPECT_EQ(f.cbOverwrite->text(), QString::fromUtf8("Überschreiben"));
    EXPECT_EQ(f.cbOverwrite->toolTip(), "Tipp");
    EXPECT_EQ(f.lblPlain->text(), "Zeile\nZwei");
    EXPECT_EQ(f.lblUntouched->text(), "Bleibt");
    EXPECT_EQ(f.memo->toPlainText(), "Neu");

    EXPECT_EQ(comboItems(f.cbMethod), QStringList({"Schnell", "Sicher", "Gutmann"}));
    EXPECT_EQ(f.cbMethod->currentIndex(), 1);
    // Comma text: a blank separates unless the item is quoted.
    EXPECT_EQ(comboItems(f.cbWords), QStringList({"Eins", "Zwei", "Drei Vier"}));

    // A radio group keeps blanks inside items; a third button is added for the third item.
    EXPECT_EQ(f.rgLevel->title(), "Stufe");
    EXPECT_EQ(radioTexts(f.rgLevel),
              QStringList({QString::fromUtf8("Anfänger"), "Sehr erfahren", "Profi"}));

    EXPECT_EQ(f.tabs->tabText(0), "Allgemein");
    EXPECT_EQ(f.tabs->tabToolTip(0), "Seite");
    EXPECT_EQ(f.tree->headerItem()->text(1), QString::fromUtf8("Größe"));
    EXPECT_EQ(f.tree->headerItem()->text(2), QString::fromUtf8("Letzte Änderung"));
    EXPECT_EQ(f.menu->title(), "&Datei");
    EXPECT_EQ(f.acExit->text(), "Beenden");
    EXPECT_EQ(f.acExit->toolTip(), "Programm beenden");
    EXPECT_EQ(GetLangText(&document, "btnStart", "Caption"), "&Starten");
}

TEST_F(LanguageForm, FewerRadioItemsHideButtons) {
    const QString path = writeDocument("<L><rgLevel List=\"Nur eins\"/></L>");
    TestForm f;
    LanguageDocument document;
    TranslateForm(path, &document, &f.form);
    EXPECT_EQ(radioTexts(f.rgLevel), QStringList({"Nur eins"}));
}

TEST_F(LanguageForm, MissingOrBrokenDocumentKeepsBuiltInTexts) {
    TestForm f;
    LanguageDocument document;
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().tmpDir());
    TranslateForm(folder + "/VXShredderGE.xml", &document, &f.form);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(document.isActive());
    EXPECT_EQ(f.form.windowTitle(), "Eingebaut");

    // No document object: nothing happens, even with a file present.
    const QString path = writeDocument("<L><fmMain Caption=\"Neu\"/></L>");
    TranslateForm(path, nullptr, &f.form);
    EXPECT_EQ(f.form.windowTitle(), "Eingebaut");

    writeDocument("<L><fmMain Caption=\"Neu\"></L>");
    TranslateForm(path, &document, &f.form);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.first().isEmpty());
    EXPECT_FALSE(document.isActive());
    EXPECT_EQ(f.form.windowTitle(), "Eingebaut");
    EXPECT_EQ(f.btnStart->text(), "Start");
}
