// The plug-ins page on the offscreen platform, through real events: the first and a later build
// of the tree, where plug-ins land, the check rules by mouse, the search, the profile buttons, the
// runs of the page and the selection at exit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "base/quillmark_global_vars.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/plugins_page.h"
#include "cleaning/tree_profile.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;
using vx::app::TPluginsPage;

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records whether the wait panel came up while the tree was built, and with which text.
class WaitPanelWatch : public QObject {
public:
    QStringList shownWith;
    int hidden = 0;
    QLabel* text = nullptr;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) shownWith << text->text();
        if (event->type() == QEvent::Hide) ++hidden;
        return false;
    }
};

class PluginsPage : public ::testing::Test {
protected:
    std::unique_ptr<TPluginsPage> makePage() {
        auto page = std::make_unique<TPluginsPage>(frame, frame, *engine);
        page->FPlugInPath = pluginFolder();
        page->FDataFolder = dataFolder();
        page->resize(900, 600);
        return page;
    }
    // Builds the tree by showing the page, as the user's first visit does.
    std::unique_ptr<TPluginsPage> showPage(WaitPanelWatch* watch = nullptr) {
        auto page = makePage();
        if (watch) {
            watch->text = page->lblhintPleasewait2;
            page->pnlwaitinfo->installEventFilter(watch);
        }
        page->show();
        EXPECT_TRUE(page->PluginsLoaded());
        page->tvPlugins->expandAll();
        QCoreApplication::processEvents();
        return page;
    }
    QString activeList() const { return dataFolder() + QStringLiteral("ActivePlugins.lst"); }

    // Clicks the state image of a node.
    void clickState(TPluginsPage& page, const QString& path) {
        const QModelIndex at = page.Tree().IndexOf(nodeAt(page.Tree(), path));
        ASSERT_TRUE(at.isValid()) << path.toStdString();
        page.tvPlugins->scrollTo(at);
        const QRect box = page.tvPlugins->StateImageRect(at);
        ASSERT_FALSE(box.isEmpty()) << path.toStdString();
        QTest::mouseClick(page.tvPlugins->viewport(), Qt::LeftButton, {}, box.center());
    }
    int stateOf(TPluginsPage& page, const QString& path) {
        TPluginNode* node = nodeAt(page.Tree(), path);
        return node ? node->StateIndex : -1;
    }

    PluginsStandIn frame;
    RecordedEngine engine;
};

// Two catalogs, three plug-in files: one that loads with a duplicate and places by "Parent", one
// with an unreadable and an empty-variable section between good ones, one that applies nowhere.
void writeFolder() {
    writePluginFile(QStringLiteral("a.kat"), QStringLiteral("[1]\nName=Windows 10 Spezial\nKatalog=True\nParent=110000\n"));
    writePluginFile(QStringLiteral("b.kat"), QStringLiteral("[1]\nName=Skripte\nKatalog=True\nParent=90000\n"));
    writePluginFile(QStringLiteral("one.sig"),
                    QStringLiteral("[1]\nName=Eins\nParent=10000\nAutoActivate=1\nAction1=wait|1\n"
                                   "[2]\nName=Zwei\nParent=123456\n"
                                   "[3]\nName=Drei\nParent=abc\n"
                                   "[4]\nName=Eins\nParent=10000\n"
                                   "[5]\nName=Fünf\nParent=90000\n"
                                   "[6]\nName=Sechs\nParent=110000\n"));
    writePluginFile(QStringLiteral("two.sig"),
                    QStringLiteral("[1]\nName=Kaputt\nVar1=a|b|c\nParent=30000\n"
                                   "[2]\nName=Nach Fehler\nParent=30000\n"
                                   "[3]\nName=Leer\nVar1=HKCU|Software\\VxMissing|X\nParent=30000\n"
                                   "[4]\nName=Nach Leer\nParent=30000\n"));
    writePluginFile(QStringLiteral("three.sig"),
                    QStringLiteral("[1]\nName=Nie hier\nParent=10000\nIndicator1=C:\\gibt\\es\\nicht\n"));
}

TEST_F(PluginsPage, TheFirstBuildListsTheFolderBehindTheWaitPanelAndKeepsTheFilesThatLoaded) {
    writeFolder();
    frame.bins = {{QStringLiteral("/"), QStringLiteral("ohne Name")}, {QStringLiteral("/mnt/x/"), QStringLiteral("Daten")}};
    WaitPanelWatch watch;
    auto page = showPage(&watch);
    EXPECT_EQ(watch.shownWith, QStringList{QString::fromUtf8(PluginWaitText)});
    EXPECT_GE(watch.hidden, 1);
    EXPECT_FALSE(page->pnlwaitinfo->isVisible());
    EXPECT_EQ(bytesOf(activeList()),
              (pluginFolder() + QStringLiteral("one.sig\r\n") + pluginFolder() + QStringLiteral("three.sig\r\n") +
               pluginFolder() + QStringLiteral("two.sig\r\n"))
                  .toUtf8())
        << "the catalogs stay out; a plug-in file that applies nowhere yet stays in";

    const TPluginTree& tree = page->Tree();
    EXPECT_EQ(rootCaptions(tree),
              (QStringList{QStringLiteral("Windows 10 Spezial"), QStringLiteral("System"), QStringLiteral("Papierkorb"),
                           QStringLiteral("Internet"), QStringLiteral("Unterhaltung"), QStringLiteral("Tweak"),
                           QStringLiteral("Phone Home"), QStringLiteral("Werkzeuge"), QStringLiteral("Anwendungen"),
                           QStringLiteral("Import"), QStringLiteral("Skripte")}));
    // Unknown or no number as "Parent": "Import". A duplicate caption leaves out that plug-in only.
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Import\\Zwei")));
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Import\\Drei")));
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System"))->Children.size(), 1u);
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Skripte\\Fünf")));
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Windows 10 Spezial\\Sechs")));
    // An unreadable section and one with an empty variable are skipped alone.
    EXPECT_FALSE(nodeAt(tree, QStringLiteral("Internet\\Kaputt")));
    EXPECT_FALSE(nodeAt(tree, QStringLiteral("Internet\\Leer")));
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Internet\\Nach Fehler")));
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Internet\\Nach Leer")));
    EXPECT_FALSE(nodeAt(tree, QStringLiteral("System\\Nie hier")));
    // The user's recycle bins, by mount point and label.
    EXPECT_TRUE(nodeAt(tree, QStringLiteral("Papierkorb\\/ [ohne Name]")));
    TPluginNode* bin = nodeAt(tree, QStringLiteral("Papierkorb\\/mnt/x [Daten]"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->DriveRoot, QStringLiteral("/mnt/x/"));
    EXPECT_EQ(bin->ImageIndex, RecycleBinImage);
    // No profile file: the default selection and the group states.
    EXPECT_EQ(stateOf(*page, QStringLiteral("System\\Eins")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("System")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Import")), StateUnchecked);
    EXPECT_EQ(page->lblPluginInfo->text(), QStringLiteral("9 Plug-Ins - Profil: - Auswahl: 1"));
    // Reading plug-in files wrote nothing to the logbook, and the engine's channels are back.
    EXPECT_TRUE(engine.logs.isEmpty());
    EXPECT_TRUE(engine.errors.isEmpty());
    EXPECT_TRUE(engine->OnLog && engine->OnError && engine->OnTrace);
}

TEST_F(PluginsPage, ALaterStartReadsOnlyTheListedFilesWithoutTheWaitPanel) {
    writeFolder();
    showPage();
    writePluginFile(QStringLiteral("four.sig"), QStringLiteral("[1]\nName=Vier\nParent=10000\n"));
    WaitPanelWatch watch;
    auto again = showPage(&watch);
    EXPECT_TRUE(watch.shownWith.isEmpty());
    EXPECT_FALSE(nodeAt(again->Tree(), QStringLiteral("System\\Vier")));
    EXPECT_TRUE(nodeAt(again->Tree(), QStringLiteral("Internet\\Nach Leer")));
    // "Plug-Ins neu initialisieren" lists the folder again and keeps doing so.
    QTest::mouseClick(again->btnReloadPlugins, Qt::LeftButton);
    EXPECT_EQ(watch.shownWith.size(), 1);
    EXPECT_TRUE(nodeAt(again->Tree(), QStringLiteral("System\\Vier")));
    EXPECT_TRUE(bytesOf(activeList()).contains("four.sig\r\n"));
    QFile::remove(pluginFolder() + QStringLiteral("four.sig"));
    again->LoadPlugins();
    EXPECT_EQ(watch.shownWith.size(), 2);
    EXPECT_FALSE(bytesOf(activeList()).contains("four.sig"));
}

TEST_F(PluginsPage, AProgramThatLeavesItsFilesLaterIsOfferedAtTheNextStart) {
    const std::string folder = Sandbox::current().home() + "/.spaeter";
    writePluginFile(QStringLiteral("later.sig"),
                    QStringLiteral("[1]\nName=Später\nParent=10000\nIndicator1=%1\n").arg(q(folder)));
    auto first = showPage();
    EXPECT_FALSE(nodeAt(first->Tree(), QStringLiteral("System\\Später")));
    first.reset();
    // The program runs for the first time between two starts.
    ASSERT_TRUE(QDir().mkpath(q(folder)));
    WaitPanelWatch watch;
    auto again = showPage(&watch);
    EXPECT_TRUE(watch.shownWith.isEmpty()) << "a later start, not a rebuild from the folder";
    EXPECT_TRUE(nodeAt(again->Tree(), QStringLiteral("System\\Später")));
}

TEST_F(PluginsPage, APluginFileOverTheSizeLimitIsAnErrorRowAndTheOthersLoad) {
    writePluginFile(QStringLiteral("good.sig"), QStringLiteral("[1]\nName=Gut\nParent=10000\n"));
    const QString huge = writePluginFile(QStringLiteral("huge.sig"), QStringLiteral("[1]\nName=Riesig\nParent=10000\n"));
    ASSERT_TRUE(QFile::resize(huge, 2LL << 30));
    auto page = showPage();
    EXPECT_TRUE(nodeAt(page->Tree(), QStringLiteral("System\\Gut")));
    EXPECT_FALSE(nodeAt(page->Tree(), QStringLiteral("System\\Riesig")));
    EXPECT_TRUE(frame.logged(QStringLiteral("2|-1|Die Plug-In-Datei ") + huge)) << frame.log.join('\n').toStdString();
    EXPECT_FALSE(bytesOf(activeList()).contains("huge.sig"));
}

// Cookies under Internet, a Tweak category of two.
void writeClickFolder() {
    writePluginFile(QStringLiteral("c.sig"),
                    QStringLiteral("[1]\nName=Flash Cookies\nParent=30000\nAction1=wait|Cookiedose\n"
                                   "[2]\nName=Cookies Firefox\nParent=30000\n"
                                   "[3]\nName=Verlauf\nParent=30000\n"
                                   "[4]\nName=Super Cookies\nParent=30000\n"
                                   "[5]\nName=Dienste aus\nParent=50000\n"
                                   "[6]\nName=Dienste an\nParent=50000\n"));
}

// The category roots' pictures stand out from a light and from a dark tree: composed over white
// and over black, a fair part of every picture differs from the ground.
TEST_F(PluginsPage, EveryCategoryPictureReadsOnLightAndDarkGround) {
    auto page = showPage();
    for (const TPluginCategoryRoot& root : PluginCategoryRoots()) {
        SCOPED_TRACE(root.Caption);
        const QPixmap picture = page->PluginImage(root.ImageIndex).pixmap(16, 16);
        ASSERT_FALSE(picture.isNull());
        for (const QColor ground : {QColor(Qt::white), QColor(Qt::black)}) {
            QImage composed(picture.size(), QImage::Format_RGB32);
            composed.fill(ground);
            QPainter(&composed).drawPixmap(0, 0, picture);
            int standing = 0;
            for (int y = 0; y < composed.height(); ++y)
                for (int x = 0; x < composed.width(); ++x) {
                    const QColor c = composed.pixelColor(x, y);
                    if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                            std::abs(c.blue() - ground.blue()) > 150)
                        ++standing;
                }
            EXPECT_GE(standing, composed.width() * composed.height() / 8) << ground.name().toStdString();
        }
    }
}

TEST_F(PluginsPage, TheCheckRulesByMouse) {
    writeClickFolder();
    auto page = showPage();
    // The Tweak root: its message, nothing checked.
    clickState(*page, QStringLiteral("Tweak"));
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].startsWith(QStringLiteral("Die Kategorie Tweak enthält Plugins")));
    EXPECT_EQ(stateOf(*page, QStringLiteral("Tweak")), StateUnchecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Tweak\\Dienste aus")), StateUnchecked);
    // A Tweak leaf: checked, its message, the root as it was.
    clickState(*page, QStringLiteral("Tweak\\Dienste aus"));
    ASSERT_EQ(frame.boxes.size(), 2);
    EXPECT_TRUE(frame.boxes[1].startsWith(QStringLiteral("Die Kategorie Dienste aus enthält Plugins")));
    EXPECT_EQ(stateOf(*page, QStringLiteral("Tweak\\Dienste aus")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Tweak")), StateUnchecked);
    // Ordinary leaves: the parent 3, then 2 when all are checked, 3 again when one goes.
    clickState(*page, QStringLiteral("Internet\\Verlauf"));
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Verlauf")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet")), StatePartly);
    for (const char* leaf : {"Internet\\Flash Cookies", "Internet\\Cookies Firefox", "Internet\\Super Cookies"})
        clickState(*page, QLatin1String(leaf));
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet")), StateChecked);
    clickState(*page, QStringLiteral("Internet\\Verlauf"));
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet")), StatePartly);
    EXPECT_EQ(frame.boxes.size(), 2);
    // A click on the caption only selects; the information line follows the clicks.
    const QModelIndex verlauf = page->Tree().IndexOf(nodeAt(page->Tree(), QStringLiteral("Internet\\Verlauf")));
    QTest::mouseClick(page->tvPlugins->viewport(), Qt::LeftButton, {}, page->tvPlugins->visualRect(verlauf).center());
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Verlauf")), StateUnchecked);
    EXPECT_EQ(page->tvPlugins->currentIndex(), verlauf);
    EXPECT_EQ(page->lblPluginInfo->text(), QStringLiteral("6 Plug-Ins - Profil: - Auswahl: 4"));
}

TEST_F(PluginsPage, SearchingCookWalksTheHitsAndColoursTheEdit) {
    writeClickFolder();
    auto page = showPage();
    const QColor plain = page->edtFastSearch->palette().color(QPalette::Text);
    QTest::keyClicks(page->edtFastSearch, QStringLiteral("cook"));
    const auto current = [&] { return page->Tree().NodeOf(page->tvPlugins->currentIndex())->Caption; };
    EXPECT_EQ(current(), QStringLiteral("Flash Cookies"));
    EXPECT_TRUE(page->btnNextSearchHit->isEnabled());
    EXPECT_TRUE(page->btnSearchPrevious->isEnabled());
    const QColor found = page->edtFastSearch->palette().color(QPalette::Text);
    EXPECT_GT(found.green(), found.red()) << "green for a hit";
    QTest::mouseClick(page->btnNextSearchHit, Qt::LeftButton);
    EXPECT_EQ(current(), QStringLiteral("Cookies Firefox"));
    QTest::mouseClick(page->btnNextSearchHit, Qt::LeftButton);
    EXPECT_EQ(current(), QStringLiteral("Super Cookies"));
    QTest::mouseClick(page->btnSearchPrevious, Qt::LeftButton);
    EXPECT_EQ(current(), QStringLiteral("Cookies Firefox"));
    QTest::mouseClick(page->btnSearchPrevious, Qt::LeftButton);
    EXPECT_EQ(current(), QStringLiteral("Flash Cookies"));
    // Past the last hit: both buttons go off.
    QTest::mouseClick(page->btnSearchPrevious, Qt::LeftButton);
    EXPECT_FALSE(page->btnSearchPrevious->isEnabled());
    EXPECT_FALSE(page->btnNextSearchHit->isEnabled());
    // No hit: red, buttons off; an empty edit: the style's own colour.
    QTest::keyClicks(page->edtFastSearch, QStringLiteral("xyz"));
    const QColor none = page->edtFastSearch->palette().color(QPalette::Text);
    EXPECT_GT(none.red(), none.green()) << "red for no hit";
    EXPECT_FALSE(page->btnNextSearchHit->isEnabled());
    page->edtFastSearch->clear();
    EXPECT_EQ(page->edtFastSearch->palette().color(QPalette::Text), plain);
    // "++" with the text of the edit, "+" with another.
    QTest::keyClicks(page->edtFastSearch, QStringLiteral("cook"));
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Super Cookies")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet")), StatePartly);
    page->edtFastSearch->setText(QStringLiteral("verlauf"));
    QTest::mouseClick(page->Button3, Qt::LeftButton);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Verlauf")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Super Cookies")), StateUnchecked);
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Verlauf")), StateUnchecked);
}

TEST_F(PluginsPage, TheScriptSearchOptionFindsPluginsByTheirLines) {
    writeClickFolder();
    auto page = showPage();
    QTest::keyClicks(page->edtFastSearch, QStringLiteral("dose"));
    EXPECT_FALSE(page->btnNextSearchHit->isEnabled());
    page->cbPluginSearchInScript->setChecked(true);
    page->edtFastSearch->clear();
    QTest::keyClicks(page->edtFastSearch, QStringLiteral("dose"));
    EXPECT_EQ(page->Tree().NodeOf(page->tvPlugins->currentIndex())->Caption, QStringLiteral("Flash Cookies"));
}

TEST_F(PluginsPage, ProfilesThroughTheButtonsAndTheSelectionAtExit) {
    writeClickFolder();
    auto page = showPage();
    const QString profile = q(Sandbox::current().tmpDir()) + QStringLiteral("/mein.ppr");
    page->ProfileFileDialog = [&](bool) { return profile; };
    clickState(*page, QStringLiteral("Internet\\Verlauf"));
    QTest::mouseClick(page->btnSavePluginProfile, Qt::LeftButton);
    const QByteArray saved = bytesOf(profile);
    EXPECT_TRUE(saved.startsWith("Standard\r\n"));
    EXPECT_TRUE(saved.contains("Internet\\Verlauf=2\r\n"));
    EXPECT_EQ(page->lblPluginInfo->text(), QStringLiteral("6 Plug-Ins - Profil:mein.ppr - Auswahl: 1"));
    // Loading rebuilds the tree with the profile.
    clickState(*page, QStringLiteral("Internet\\Flash Cookies"));
    clickState(*page, QStringLiteral("Internet\\Verlauf"));
    QTest::mouseClick(page->btnLoadPluginProfile, Qt::LeftButton);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Verlauf")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Flash Cookies")), StateUnchecked);
    // At exit the selection goes to PluginStatus.plg; the loaded profile stays as saved.
    clickState(*page, QStringLiteral("Internet\\Super Cookies"));
    EXPECT_TRUE(page->SaveExitState());
    EXPECT_EQ(bytesOf(profile), saved);
    EXPECT_TRUE(bytesOf(dataFolder() + QStringLiteral("PluginStatus.plg")).contains("Internet\\Super Cookies=2\r\n"));
    vx::app::TQuillmarkSettings settings;
    settings.PluginStatusFile = profile;
    page->CollectSettings(settings);
    EXPECT_EQ(settings.PluginStatusFile, dataFolder() + QStringLiteral("PluginStatus.plg"));
    // The next start applies it.
    page.reset();
    auto next = makePage();
    next->ApplySettings(settings);
    next->show();
    EXPECT_EQ(stateOf(*next, QStringLiteral("Internet\\Super Cookies")), StateChecked);
    EXPECT_EQ(stateOf(*next, QStringLiteral("Internet\\Verlauf")), StateChecked);
    // A cancelled dialog changes nothing.
    next->ProfileFileDialog = [](bool) { return QString(); };
    QTest::mouseClick(next->btnLoadPluginProfile, Qt::LeftButton);
    EXPECT_EQ(next->FCurrentPluginProfile, dataFolder() + QStringLiteral("PluginStatus.plg"));
}

TEST_F(PluginsPage, ATreeNeverBuiltWritesNoSelection) {
    writeClickFolder();
    auto page = makePage();
    EXPECT_FALSE(page->PluginsLoaded());
    EXPECT_FALSE(page->SaveExitState());
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("PluginStatus.plg")));
    vx::app::TQuillmarkSettings settings;
    settings.PluginStatusFile = QStringLiteral("/kept.plg");
    page->CollectSettings(settings);
    EXPECT_EQ(settings.PluginStatusFile, QStringLiteral("/kept.plg"));
}

TEST_F(PluginsPage, TheRunButtonAndThePopupRunThroughTheWindow) {
    writeClickFolder();
    QStringList ran;
    engine->SetActionHandler(atWait, [&](TMagicCleaner& e, const QString& line, const QStringList*) {
        ran << line + (e.Report() ? QStringLiteral(" sim") : QString());
        return true;
    });
    auto page = showPage();
    clickState(*page, QStringLiteral("Internet\\Flash Cookies"));
    QTest::mouseClick(page->cbSimulate, Qt::LeftButton);
    QTest::mouseClick(page->btnExecutePlugins, Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{QStringLiteral("wait|Cookiedose sim")});
    EXPECT_EQ(frame.actions, (QStringList{QStringLiteral("progress+"), QStringLiteral("+Plugins busy"),
                                          QStringLiteral("-Plugins busy"), QStringLiteral("progress-")}));
    EXPECT_FALSE(frame.busy);
    EXPECT_EQ(frame.logbookFrom, vx::app::pgPlugins) << "a simulation shows the logbook";

    // The popup's "Simulieren" on the selected node; refused while another action runs.
    page->tvPlugins->setCurrentIndex(page->Tree().IndexOf(nodeAt(page->Tree(), QStringLiteral("Internet\\Flash Cookies"))));
    frame.actions.clear();
    frame.busy = true;
    page->miSimulieren->trigger();
    EXPECT_TRUE(frame.actions.isEmpty());
    EXPECT_EQ(ran.size(), 1);
    frame.busy = false;
    frame.logbookFrom = -1;
    page->miSimulieren->trigger();
    EXPECT_EQ(ran.last(), QStringLiteral("wait|Cookiedose sim"));
    EXPECT_EQ(frame.actions.value(1), QStringLiteral("+Simulation busy"));
    EXPECT_EQ(frame.logbookFrom, vx::app::pgPlugins);
    // "Ausführen" follows the box: off means for real.
    QTest::mouseClick(page->cbSimulate, Qt::LeftButton);
    page->miAusfuehren->trigger();
    EXPECT_EQ(ran.last(), QStringLiteral("wait|Cookiedose"));
    EXPECT_TRUE(frame.logged(QStringLiteral("Plugin Flash Cookies: START")));
    // The coloured caption toggles the box as its own.
    QTest::mouseClick(page->lblSimulate, Qt::LeftButton);
    EXPECT_TRUE(page->cbSimulate->isChecked());
}

TEST_F(PluginsPage, ARebuildAskedForDuringARunFollowsTheRun) {
    writeClickFolder();
    auto page = showPage();
    clickState(*page, QStringLiteral("Internet\\Flash Cookies"));
    const QString backup = dataFolder() + QStringLiteral("Sicherung");
    QDir().mkpath(backup);
    int nodesDuring = -1;
    engine->SetActionHandler(atWait, [&](TMagicCleaner&, const QString&, const QStringList*) {
        // The backup folder changes while the line runs: the tree the run walks stays.
        page->SetUserDefinedPath(backup);
        QTest::mouseClick(page->btnReloadPlugins, Qt::LeftButton);
        int checked = 0;
        nodesDuring = page->Tree().CountTreeNodes(-1, checked);
        return true;
    });
    EXPECT_TRUE(page->ExecutePluginTree(false, QString()));
    EXPECT_EQ(nodesDuring, 15) << "nine roots and six plug-ins, untouched during the run";
    EXPECT_TRUE(engine->ResolveGlobalVar(QStringLiteral("%USERDEF%")).startsWith(backup));
    // Afterwards the tree is built anew (the default selection: nothing checked).
    EXPECT_EQ(stateOf(*page, QStringLiteral("Internet\\Flash Cookies")), StateUnchecked);
}

TEST_F(PluginsPage, TheDefaultSelectionAfterTheQuestion) {
    writePluginFile(QStringLiteral("d.sig"), QStringLiteral("[1]\nName=Auto\nParent=10000\nAutoActivate=1\n"
                                                            "[2]\nName=Hand\nParent=10000\n"));
    auto page = showPage();
    clickState(*page, QStringLiteral("System\\Auto"));
    clickState(*page, QStringLiteral("System\\Hand"));
    QTest::mouseClick(page->lblSetDefaultPlugins, Qt::LeftButton);
    EXPECT_TRUE(frame.boxes.last().startsWith(QStringLiteral("Sind Sie sicher")));
    EXPECT_EQ(stateOf(*page, QStringLiteral("System\\Hand")), StateChecked) << "No changes nothing";
    frame.questionAnswer = vx::ui::mrYes;
    QTest::mouseClick(page->lblSetDefaultPlugins, Qt::LeftButton);
    EXPECT_EQ(stateOf(*page, QStringLiteral("System\\Auto")), StateChecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("System\\Hand")), StateUnchecked);
    EXPECT_EQ(stateOf(*page, QStringLiteral("System")), StatePartly);
    // Selection buttons.
    QTest::mouseClick(page->btnSelectAll, Qt::LeftButton);
    for (int s : page->Tree().States()) EXPECT_EQ(s, StateChecked);
    QTest::mouseClick(page->btnInvertSelection, Qt::LeftButton);
    for (int s : page->Tree().States()) EXPECT_EQ(s, StateUnchecked);
    QTest::mouseClick(page->btnDeselect, Qt::LeftButton);
    EXPECT_EQ(page->lblPluginInfo->text(), QStringLiteral("2 Plug-Ins - Profil: - Auswahl: 0"));
    QTest::mouseClick(page->btnExpand, Qt::LeftButton);
    EXPECT_FALSE(page->tvPlugins->isExpanded(page->Tree().index(0, 0)));
    QTest::mouseClick(page->btnCollaps, Qt::LeftButton);
    EXPECT_TRUE(page->tvPlugins->isExpanded(page->Tree().index(0, 0)));
}

TEST_F(PluginsPage, TheEditorStartsWithItsSwitchOrItsWebPageOpensOverHttpsOnly) {
    auto page = showPage();
    frame.folders.ProgramFolder = q(Sandbox::current().tmpDir()) + QStringLiteral("/prog/");
    QTest::mouseClick(page->btnCallPluginEditor, Qt::LeftButton);
    EXPECT_EQ(frame.opened, QStringList{vx::base::WebPluginEditorPage});
    page->PluginEditorPage = QStringLiteral("http://plain.example/");
    QTest::mouseClick(page->btnCallPluginEditor, Qt::LeftButton);
    EXPECT_EQ(frame.opened.size(), 1);
    EXPECT_TRUE(frame.logged(QStringLiteral("nur über https")));
    // Beside the program: started with "-r".
    const QString args = q(Sandbox::current().tmpDir()) + QStringLiteral("/editor-args");
    const std::string editor = Sandbox::current().writeFile(
        "prog/Plugsmith", "#!/bin/sh\necho \"$@\" > '" + args.toStdString() + "'\nsleep 3\n");
    QFile::setPermissions(q(editor), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    page->InitStartState();
    EXPECT_EQ(page->btnCallPluginEditor->toolTip(), QStringLiteral("Plug-In Editor starten"));
    EXPECT_TRUE(page->StartPluginEditor());
    for (int i = 0; i < 50 && bytesOf(args).isEmpty(); ++i) QTest::qWait(20);
    EXPECT_EQ(bytesOf(args), QByteArray("-r\n"));
}

TEST_F(PluginsPage, TheDownloadButtonRunsWhatIsSetForIt) {
    auto page = showPage();
    int searched = 0;
    page->SearchPluginsFromInternet = [&] { ++searched; };
    QTest::mouseClick(page->btnSearchPluginsFromInternet, Qt::LeftButton);
    EXPECT_EQ(searched, 1);
}

}  // namespace
}  // namespace vxtest
