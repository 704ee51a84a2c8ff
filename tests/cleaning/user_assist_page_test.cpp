// The User Assist list of the plug-ins page on the offscreen platform: the button reads the store
// and the desktop's list, the search box filters, the menu copies, and an empty list closes
// without the message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "base/registry.h"
#include "cleaning/plugins_page.h"
#include "cleaning/user_assist.h"
#include "cleaning/user_assist_page.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

class AssistFrame : public PluginsStandIn {
public:
    QStringList once, infos;
    void SetCurrentActionInfo(const QString& Text) override { infos << Text; }
    void ShowInfoOnce(const QString& Text, int MessageID, bool, int) override {
        once << QStringLiteral("%1:%2").arg(MessageID).arg(Text);
    }
};

class UserAssistPage : public ::testing::Test {
protected:
    std::unique_ptr<vx::app::TPluginsPage> makePage() {
        auto page = std::make_unique<vx::app::TPluginsPage>(frame, frame, *engine);
        page->FPlugInPath = pluginFolder();
        page->FDataFolder = dataFolder();
        page->UserAssist->Pause = [](int) {};
        page->UserAssist->RecentlyUsedFile = xbel;
        return page;
    }
    QStringList rows(const vx::app::TPluginsPage& page) const {
        QStringList out;
        for (int i = 0; i < page.lbUserAssist->count(); ++i) out << page.lbUserAssist->item(i)->text();
        return out;
    }
    AssistFrame frame;
    RecordedEngine engine;
    QString xbel = q(Sandbox::current().tmpDir()) + QStringLiteral("/recently-used.xbel");
};

TEST_F(UserAssistPage, AnEmptyListClosesWithoutTheMessage) {
    auto page = makePage();
    QTest::mouseClick(page->btnUserAssist, Qt::LeftButton);
    EXPECT_EQ(page->lbUserAssist->count(), 0);
    EXPECT_TRUE(frame.once.isEmpty());
    EXPECT_FALSE(frame.busy);
    EXPECT_TRUE(frame.logged(QStringLiteral("Registrierung enthält 0 verschlüsselte Einträge")));
}

// A search before the first reading reads the store first, as the button does.
TEST_F(UserAssistPage, TheSearchBoxReadsTheListWhenItWasNotReadYet) {
    auto page = makePage();
    ASSERT_FALSE(page->UserAssist->DataRead());
    QTest::keyClick(page->UserAssist->sbUserAssist, Qt::Key_Return);
    EXPECT_TRUE(page->UserAssist->DataRead());
    EXPECT_TRUE(frame.logged(QStringLiteral("Registrierung enthält 0 verschlüsselte Einträge")));
    EXPECT_FALSE(frame.busy);
}

TEST_F(UserAssistPage, TheButtonFillsTheListTheBoxFiltersAndTheMenuCopies) {
    {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(vx::cleaning::UserAssistKeys(vx::base::osWin10)[0], true));
        reg.WriteString(vx::cleaning::DecodeRot13(QStringLiteral("UEME_RUNPATH:C:\\Tools\\x.exe")), "");
        reg.WriteString(vx::cleaning::DecodeRot13(QStringLiteral("UEME_CTLSESSION")), "");
    }
    QFile file(xbel);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?><xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
      <bookmark href="file:///h/a.txt"><info><metadata owner="http://freedesktop.org">
      <bookmark:applications><bookmark:application name="Text Editor" exec="&apos;gnome-text-editor %u&apos;"/>
      </bookmark:applications></metadata></info></bookmark></xbel>)");
    file.close();

    auto page = makePage();
    QTest::mouseClick(page->btnUserAssist, Qt::LeftButton);
    EXPECT_EQ(rows(*page), (QStringList{"C:\\Tools\\x.exe", "Text Editor (gnome-text-editor)"}));
    ASSERT_EQ(frame.once.size(), 1);
    EXPECT_EQ(frame.once[0], QStringLiteral("23:Das Plugin \"User Assist Daten\" in der Rubrik "
                                            "<b>System</b> löscht diese Daten"));
    EXPECT_TRUE(frame.logged(QStringLiteral("Registrierung enthält 2 verschlüsselte Einträge")));
    EXPECT_TRUE(frame.infos.contains(QStringLiteral("Analysiere und entschlüssle C:\\Tools\\x.exe ")));
    EXPECT_EQ(frame.infos.last(), QString());

    vx::app::TUserAssistList& list = *page->UserAssist;
    QTest::keyClicks(list.sbUserAssist, QStringLiteral("tEXT"));
    QTest::keyClick(list.sbUserAssist, Qt::Key_Return);
    EXPECT_EQ(rows(*page), QStringList{"Text Editor (gnome-text-editor)"});
    list.sbUserAssist->clear();
    QTest::keyClick(list.sbUserAssist, Qt::Key_Return);
    EXPECT_EQ(rows(*page).size(), 2);

    list.ListeinZwischenablagekopieren1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("C:\\Tools\\x.exe\nText Editor (gnome-text-editor)"));

    page->lbUserAssist->setCurrentRow(0);
    list.lbUserAssistClick();
    EXPECT_EQ(page->lblPluginShortHelp->text(), QStringLiteral("<b>C:\\Tools\\x.exe</b>"));
}

}  // namespace
}  // namespace vxtest
