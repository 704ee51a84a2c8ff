// Every page of the main window under every shipped style, as the screen shows it: each text
// stands out from the ground behind it, and the control that has the keyboard is marked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHoverEvent>
#include <QVBoxLayout>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <cstdlib>
#include <functional>

#include "app/frame/office_pager.h"
#include "app/frame/setup_wizard.h"
#include "base/ui/contrast.h"
#include "base/ui/style_manager.h"
#include "filetools/shredder_list.h"
#include "frame_fixture.h"
#include "frame_api/main_page.h"
#include "frame_api/page_table.h"

using vx::ui::TStyleManager;

namespace {

// The ground is the colour most pixels of the area have; the text is the pixel that stands out
// most from it. Glyph stems are drawn in the full text colour, so a readable text reaches the
// ratio however thin its strokes; a box that holds no pixel that far off is unreadable.
double textContrast(const QImage& shot, const QRect& area, QColor* ground = nullptr,
                    QColor* ink = nullptr) {
    const QRect r = area.intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb bg = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), bg = it.key();
    double best = 1.0;
    QRgb fg = bg;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = vx::ui::ContrastRatio(QColor(bg), QColor(it.key()));
        if (ratio > best) best = ratio, fg = it.key();
    }
    if (ground) *ground = QColor(bg);
    if (ink) *ink = QColor(fg);
    return best;
}

// The coloured part of a text (a warning word in red, a status in green) against the ground: the
// strongly coloured pixel that stands out most. -1 where the area holds no coloured pixel.
double colouredInkContrast(const QImage& shot, const QRect& area) {
    QColor ground;
    textContrast(shot, area, &ground);
    const QRect r = area.intersected(shot.rect());
    double best = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (c.hsvSaturationF() < 0.5 || c.valueF() < 0.2) continue;
            best = std::max(best, vx::ui::ContrastRatio(ground, c));
        }
    return best;
}

// Where a widget lies in the window's picture; nothing for one that is partly covered or cut
// off, whose text may lie in the part out of sight.
QRect onScreen(const QWidget* w, const QWidget* window) {
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible != w->rect()) return {};
    return QRect(w->mapTo(window, visible.topLeft()), visible.size());
}

QString shownText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    return {};
}

struct Unreadable {
    QString where;
    double ratio;
    QColor ground, ink;
};

// A bar's text lies on the filled part and on the empty part by turns as the bar moves: each is
// measured with the bar held full and held empty.
void collectUnreadableBar(QWidget* window, QProgressBar* bar, const QString& where,
                          std::vector<Unreadable>& out) {
    if (!bar->isTextVisible() || bar->text().trimmed().isEmpty()) return;
    const QRect at = onScreen(bar, window);
    if (at.isEmpty()) return;
    const QString format = bar->format();
    const int value = bar->value(), minimum = bar->minimum(), maximum = bar->maximum();
    const QString text = bar->text();
    bar->setFormat(QString(text).replace(QLatin1Char('%'), QLatin1String("%%")));
    if (maximum <= minimum) bar->setRange(0, 1);
    // Where in the bar the text stands is the style's choice; the frame is kept out.
    const QRect glyphs = at.adjusted(3, 3, -3, -3);
    for (const bool full : {false, true}) {
        bar->setValue(full ? bar->maximum() : bar->minimum());
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage();
        QColor ground, ink;
        const double ratio = textContrast(shot, glyphs, &ground, &ink);
        if (ratio < 4.5)
            out.push_back({QStringLiteral("%1 (%2) \"%3\" on the %4 part")
                               .arg(where, QStringLiteral("QProgressBar"), text,
                                    full ? QStringLiteral("filled") : QStringLiteral("empty")),
                           ratio, ground, ink});
    }
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    bar->setFormat(format);
    QCoreApplication::processEvents();
}

// The texts of the visible widgets below root, and the first rows of every list and tree.
void collectUnreadable(const QImage& shot, QWidget* window, QWidget* root,
                       std::vector<Unreadable>& out) {
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QColor ground, ink;
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QModelIndex root = view->rootIndex();
            const int rows = std::min(view->model()->rowCount(root), 4);
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = view->model()->index(row, 0, root);
                if (index.data().toString().trimmed().isEmpty()) continue;
                const QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
                if (rect.height() < 8) continue;
                const QRect at(view->viewport()->mapTo(window, rect.topLeft()), rect.size());
                const double ratio = textContrast(shot, at, &ground, &ink);
                if (ratio < 4.5)
                    out.push_back({QStringLiteral("%1 row %2").arg(w->objectName()).arg(row),
                                   ratio, ground, ink});
            }
            continue;
        }
        if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            collectUnreadableBar(window, bar, w->objectName(), out);
            continue;
        }
        if (shownText(w).trimmed().isEmpty()) continue;
        const QRect at = onScreen(w, window);
        if (at.width() < 6 || at.height() < 8) continue;
        // A word coloured inside a text reads on its own: the rest of the text being readable
        // says nothing about it.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains(QLatin1String("color"), Qt::CaseInsensitive)) {
            const double coloured = colouredInkContrast(shot, at);
            if (coloured >= 0 && coloured < 4.5)
                out.push_back({QStringLiteral("%1 (coloured part) \"%2\"").arg(w->objectName(), label->text().left(60)),
                               coloured, QColor(), QColor()});
        }
        const double ratio = textContrast(shot, at, &ground, &ink);
        if (ratio < 4.5)
            out.push_back({QStringLiteral("%1 (%2) \"%3\"")
                               .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                    shownText(w).left(40)),
                           ratio, ground, ink});
    }
}

class ShippedStyleReadability : public FrameTest,
                                public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        name = QString::fromStdString(GetParam());
        ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + name + ".vsf"));
    }
    void TearDown() override {
        TStyleManager::Reset();
        FrameTest::TearDown();
    }
    // The other shipped style: the one a switch comes from.
    QString otherStyle() const {
        for (const std::string& style : shippedStyles())
            if (QString::fromStdString(style) != name) return QString::fromStdString(style);
        return name;
    }
    // The frame with the style chosen as the options page chooses it, shown and filled; with
    // `switched`, shown in the other style first and switched while open.
    std::unique_ptr<vx::app::TfmMain> startStyled(bool switched = false) {
        auto frame = start();
        if (switched) {
            EXPECT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + otherStyle() + ".vsf"));
            frame->SetActiveStyle(otherStyle());
            frame->show();
            QCoreApplication::processEvents();
        }
        frame->SetActiveStyle(name);
        frame->show();
        QCoreApplication::processEvents();
        // The pages themselves, not the setup wizard of the first start over them.
        if (frame->FbWizardActive) frame->SetWizardActive(false);
        frame->resize(1280, 900);
        frame->AddLogEntry(QStringLiteral("Eine Meldung im Logbuch"), QStringLiteral("ein Detail"),
                           true, true, 2);
        frame->ShredderList().Add(QStringList{"/tmp/erste Datei", "/tmp/zweite Datei",
                                              "/tmp/dritte Datei", "/tmp/vierte Datei"});
        QCoreApplication::processEvents();
        return frame;
    }
    void save(const QImage& shot, const QString& what) const {
        if (const char* dir = std::getenv("VX_RENDER_DIR"))
            shot.save(QStringLiteral("%1/%2 %3.png").arg(QString::fromUtf8(dir), name, what));
    }
    QString name;
};


void report(const std::vector<Unreadable>& bad) {
    for (const Unreadable& u : bad)
        ADD_FAILURE() << u.where.toStdString() << " contrast " << u.ratio << " ("
                      << u.ink.name().toStdString() << " on " << u.ground.name().toStdString()
                      << ")";
}

// Every page's texts, measured on the window as it shows each page.
void collectPages(vx::app::TfmMain& frame, std::vector<Unreadable>& bad,
                  const std::function<void(const QImage&, int)>& shown = {}) {
    for (int page = 0; page < vx::app::PageCount; ++page) {
        frame.GotoPage(page, true, true);
        if (frame.ActivePageIndex() != page) continue;  // switched off
        // The description box stands over a page's own controls: the controls are measured.
        if (frame.pnlDescriptionMain->isVisible()) frame.btnCloseDescription->click();
        QCoreApplication::processEvents();
        const QImage shot = frame.grab().toImage();
        if (shown) shown(shot, page);
        const size_t before = bad.size();
        collectUnreadable(shot, &frame, frame.Page(page), bad);
        for (size_t i = before; i < bad.size(); ++i) bad[i].where.prepend(QStringLiteral("page %1: ").arg(page));
    }
}

}  // namespace

TEST_P(ShippedStyleReadability, EveryPageShowsItsTextsReadably) {
    auto frame = startStyled();
    std::vector<Unreadable> bad;
    collectPages(*frame, bad, [this](const QImage& shot, int page) { save(shot, QString::number(page)); });
    report(bad);
}

// The style chosen while the window is open reaches every control, those of pages not yet seen
// and those already shown in the style before.
TEST_P(ShippedStyleReadability, AStyleSwitchedWhileOpenLeavesEveryTextReadable) {
    auto frame = startStyled(true);
    std::vector<Unreadable> bad;
    collectPages(*frame, bad, [this](const QImage& shot, int page) {
        save(shot, QStringLiteral("switched %1").arg(page));
    });
    report(bad);
}

// The page tabs: the selected one, and each under the mouse, selected or not.
TEST_P(ShippedStyleReadability, PageTabsReadSelectedAndUnderTheMouse) {
    auto frame = startStyled();
    frame->GotoPage(vx::app::pgHome, true, true);
    if (frame->pnlDescriptionMain->isVisible()) frame->btnCloseDescription->click();
    vx::app::TOfficePager* pager = frame->aopMain_noTheming;
    QTabBar* bar = pager->tabBar();
    std::vector<Unreadable> bad;
    auto measure = [&](int tab, const QString& state) {
        // The tab's face without its border: the caption is what it shows.
        const QRect inBar = pager->visibleTabRect(tab).adjusted(3, 3, -3, -3);
        ASSERT_FALSE(inBar.isEmpty()) << "tab " << tab << " not shown";
        const QRect at(bar->mapTo(frame.get(), inBar.topLeft()), inBar.size());
        const QImage shot = frame->grab().toImage();
        save(shot, QStringLiteral("tab %1 %2").arg(tab).arg(state));
        QColor ground, ink;
        const double ratio = textContrast(shot, at, &ground, &ink);
        if (ratio < 4.5)
            bad.push_back({QStringLiteral("tab \"%1\" %2").arg(bar->tabText(tab), state), ratio, ground, ink});
    };
    auto hover = [&](int tab) {
        const QPoint at = bar->tabRect(tab).center();
        QHoverEvent move(QEvent::HoverMove, at, bar->mapToGlobal(at), QPoint(-1, -1));
        QCoreApplication::sendEvent(bar, &move);
        QCoreApplication::processEvents();
    };
    const int selected = pager->currentIndex();
    measure(selected, QStringLiteral("selected"));
    hover(selected);
    measure(selected, QStringLiteral("selected under the mouse"));
    for (int tab = 0; tab < pager->count(); ++tab) {
        if (tab == selected || !pager->isTabVisible(tab) || !pager->isTabEnabled(tab) ||
            pager->visibleTabRect(tab).width() < 20)
            continue;
        hover(tab);
        measure(tab, QStringLiteral("under the mouse"));
        break;
    }
    report(bad);
}

// Every edit that tells what it wants while empty, on every page.
TEST_P(ShippedStyleReadability, PlaceholdersReadInEmptyEdits) {
    auto frame = startStyled();
    std::vector<Unreadable> bad;
    int seen = 0;
    for (int page = 0; page < vx::app::PageCount; ++page) {
        frame->GotoPage(page, true, true);
        if (frame->ActivePageIndex() != page) continue;
        if (frame->pnlDescriptionMain->isVisible()) frame->btnCloseDescription->click();
        QCoreApplication::processEvents();
        for (QLineEdit* edit : frame->Page(page)->findChildren<QLineEdit*>()) {
            if (edit->placeholderText().isEmpty() || !edit->isEnabled() || !edit->isVisible()) continue;
            const QRect at = onScreen(edit, frame.get());
            if (at.isEmpty()) continue;
            const QString text = edit->text();
            edit->clear();
            edit->clearFocus();
            QCoreApplication::processEvents();
            const QImage shot = frame->grab().toImage();
            QColor ground, ink;
            const double ratio = textContrast(shot, at.adjusted(3, 3, -3, -3), &ground, &ink);
            ++seen;
            if (ratio < 4.5)
                bad.push_back({QStringLiteral("page %1: %2 \"%3\"").arg(page).arg(edit->objectName(), edit->placeholderText()),
                               ratio, ground, ink});
            edit->setText(text);
        }
    }
    EXPECT_GT(seen, 3) << "the pages show edits with placeholders";
    report(bad);
}

// Texts in a status colour (a warning red, an "on" green) read on the style's ground, also after
// the style changed under them: the companion's action line, the scanner's "64 BIT".
TEST_P(ShippedStyleReadability, StatusColouredTextsReadAfterEverySwitch) {
    ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + otherStyle() + ".vsf"));
    TStyleManager::TrySetStyle(otherStyle());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* action = new QLabel(QStringLiteral("Dateien werden gelöscht"), &window);
    vx::ui::SetStatusColour(action, Qt::red);
    auto* rich = new QLabel(&window);
    rich->setTextFormat(Qt::RichText);
    vx::ui::SetReadableRichText(rich, QStringLiteral("Schlüssel <FONT color=\"#FF0000\">64 BIT</FONT> "
                                                     "<span style=\"color: #ff8080\">simulieren</span>"));
    layout->addWidget(action);
    layout->addWidget(rich);
    window.resize(360, 80);
    window.show();
    QCoreApplication::processEvents();
    TStyleManager::TrySetStyle(name);
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    for (QLabel* label : {action, rich}) {
        const QRect at = onScreen(label, &window);
        const double ratio = colouredInkContrast(shot, at);
        EXPECT_GE(ratio, 4.5) << label->text().toStdString();
    }
}

// The wizard's steps after the look step, where the user chose this style while the wizard was
// open in the other one.
TEST_P(ShippedStyleReadability, WizardStepsReadAfterTheStyleIsChosenInIt) {
    auto frame = start();
    ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + otherStyle() + ".vsf"));
    frame->SetActiveStyle(otherStyle());
    frame->show();
    QCoreApplication::processEvents();
    frame->ShowSetupWizard();
    vx::app::TSetupWizard& wizard = *frame->SetupWizard();
    auto next = [&] {
        QTest::mouseClick(wizard.btnNextAssistent, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    next();
    ASSERT_EQ(wizard.ActiveCard(), 1);
    auto* skins = frame->findChild<QComboBox*>(QStringLiteral("cbBoxSkins"));
    ASSERT_NE(skins, nullptr);
    ASSERT_TRUE(wizard.isAncestorOf(skins));
    // As the user picks it: the list reacts to a choice, not to any change of its index.
    const int chosen = skins->findText(name);
    ASSERT_GE(chosen, 0);
    skins->setCurrentIndex(chosen);
    emit skins->activated(chosen);
    QCoreApplication::processEvents();
    ASSERT_EQ(vx::ui::TStyleManager::ActiveStyleName(), name);
    std::vector<Unreadable> bad;
    for (int card = 1; wizard.Active() && card < 6; ++card) {
        const QImage shot = frame->grab().toImage();
        save(shot, QStringLiteral("wizard %1").arg(card));
        const size_t before = bad.size();
        collectUnreadable(shot, frame.get(), &wizard, bad);
        for (size_t i = before; i < bad.size(); ++i) bad[i].where.prepend(QStringLiteral("card %1: ").arg(card));
        if (wizard.btnNextAssistent->text() != QStringLiteral("Weiter >")) break;
        next();
    }
    report(bad);
}

TEST_P(ShippedStyleReadability, TheControlWithTheKeyboardIsMarked) {
    auto frame = startStyled();
    frame->activateWindow();
    // A push button and a check box of the options page, and the home page's search box: the
    // options page shows no free edit field on its first tab.
    struct Probe {
        int page;
        const char* kind;
    };
    const Probe kinds[] = {{vx::app::pgSettings, "QPushButton"},
                           {vx::app::pgSettings, "QCheckBox"},
                           {vx::app::pgHome, "QLineEdit"}};
    for (const Probe& probe : kinds) {
        frame->GotoPage(probe.page, true, true);
        if (frame->pnlDescriptionMain->isVisible()) frame->btnCloseDescription->click();
        QCoreApplication::processEvents();
        QWidget* w = nullptr;
        for (QWidget* candidate : frame->Page(probe.page)->findChildren<QWidget*>()) {
            if (!candidate->inherits(probe.kind) || !candidate->isVisible() ||
                !candidate->isEnabled() || onScreen(candidate, frame.get()).isEmpty())
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(candidate); b && b->text().isEmpty())
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(candidate); e && e->isReadOnly()) continue;
            w = candidate;
            break;
        }
        ASSERT_NE(w, nullptr) << "no " << probe.kind << " on page " << probe.page;
        frame->setFocus();
        QCoreApplication::processEvents();
        const QRect at = onScreen(w, frame.get()).adjusted(-3, -3, 3, 3);
        const QImage without = frame->grab(at).toImage();
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        const QImage with = frame->grab(at).toImage();
        save(with, w->objectName() + QStringLiteral(" focused"));
        // The mark is a line of its own colour around or under the control: enough changed pixels
        // that stand out from what was there before.
        int marked = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (vx::ui::ContrastRatio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))) >= 2.0)
                    ++marked;
        EXPECT_GE(marked, std::min(at.width(), 40))
            << w->objectName().toStdString() << " (" << w->metaObject()->className()
            << ") looks the same with the keyboard focus";
    }
}

// The bars that keep the style's own colours: the progress of every long action, the wizard's
// example, the companion programs' bars.
TEST_P(ShippedStyleReadability, APlainProgressBarShowsItsTextReadably) {
    TStyleManager::TrySetStyle(name);
    QWidget window;
    auto* bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("plainBar"));
    bar->setGeometry(10, 10, 300, 24);
    bar->setValue(60);
    window.resize(320, 44);
    window.show();
    QCoreApplication::processEvents();
    std::vector<Unreadable> bad;
    collectUnreadableBar(&window, bar, bar->objectName(), bad);
    report(bad);
}

INSTANTIATE_TEST_SUITE_P(Themes, ShippedStyleReadability, ::testing::ValuesIn(shippedStyles()),
                         [](const auto& info) {
                             return QString::fromStdString(info.param).remove(' ').toStdString();
                         });
