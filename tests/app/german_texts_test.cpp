// Every text the program shows is German and names this system as what it is: the real main
// window with every page, tab, menu, list row and tip, the logbook rows of common failures, the
// error texts of the system calls, the file dialog and the companion windows. A text that is
// English, or that names Windows as the running system, fails with the place it was found.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

#include <cerrno>

#include "base/string_list.h"
#include "base/ui/german_ui.h"
#include "filetools/shredder_list.h"
#include "frame_api/main_page.h"
#include "frame_api/page_table.h"
#include "frame_fixture.h"
#include "platform/files.h"
#include "tasks/jobtender/fm_jobtender.h"
#include "tasks/task_files.h"
#include "tasks/planner/fm_task_planer.h"
#include "tasks/planner/fm_tast_planer.h"
#include "tools/quarantine/fm_df_quarantine.h"
#include "zones/monitor/fm_wipezone.h"

using namespace vx::app;

namespace {

// Words that are English and not German; a text holding one as a word of its own is English.
// Lower-case "bytes" only: "Bytes" is German too.
const QSet<QString> kEnglishWords = {
    "the",     "of",        "and",    "is",      "not",     "No",        "such",    "file",
    "files",   "directory", "failed", "Failed",  "error",   "Error",     "cannot",  "Cannot",
    "could",   "unable",    "Exit",   "exit",    "bytes",   "denied",    "Permission", "permission",
    "Invalid", "invalid",   "argument", "found", "Unknown", "unknown",   "Open",    "Save",
    "Cancel",  "Settings",  "Warning", "Success", "Dec",     "Oct",       "May",     "with",
    "from",    "exists",    "already", "Operation", "allowed", "empty",  "Delete",  "delete",
    "Task",    "task",      "List",   "loaded",  "saved",   "write",     "read",    "Multirename", "ShutDown", "Total", "Snipping", "Notepad", "Registry",
};

// Names of products, formats and programs that stay as they are. Only whole phrases: what is
// left after taking them out is judged.
const QStringList kNames = {
    "Windows Registry Editor Version 5.00", "Internet Explorer", "Microsoft Edge", "Windows-Programme", "Windows-Programm", "Wine",
    "Edge/Explorer", "Open Office", "OpenOffice", "LibreOffice", "Media Player", "Task-Planer",
    "Secure Delete", "Open Source", "Free Space",
};

// A text naming Windows as the system the program runs on; Windows as the home of programs
// run through Wine, or the name of a format, is allowed by kNames.
bool namesWindows(const QString& text) {
    static const QRegularExpression windows(QStringLiteral("\\bWindows\\b"));
    return windows.match(text).hasMatch();
}

QString plain(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The reason the text is wrong, or nothing.
QString fault(const QString& shown) {
    QString text = plain(shown);
    for (const QString& name : kNames) text.replace(name, QStringLiteral(" "));
    if (namesWindows(text)) return QStringLiteral("names Windows");
    for (const char* term : {"TrustedInstaller", "Explorer-Richtlinie", "S-1-22-1-"})
        if (text.contains(QLatin1String(term))) return QStringLiteral("a Windows term \"%1\"").arg(term);
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (kEnglishWords.contains(w)) return QStringLiteral("English \"%1\"").arg(w);
    }
    static const QRegularExpression size(QStringLiteral("\\d (KiB|MiB|GiB|bytes)\\b"));
    if (size.match(text).hasMatch()) return QStringLiteral("an English size unit");
    return {};
}

struct Finding {
    QString where, text, why;
};

class Walk {
public:
    void check(const QString& where, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        if (seen_.contains(text)) return;
        seen_.insert(text);
        if (const char* dump = std::getenv("VX_TEXT_DUMP")) {
            QFile out(QString::fromLocal8Bit(dump));
            if (out.open(QIODevice::Append)) out.write((where + "\t" + text + "\n").toUtf8());
        }
        if (const QString why = fault(text); !why.isEmpty()) found.push_back({where, text, why});
    }

    void model(const QString& where, const QAbstractItemModel* m, const QModelIndex& parent = {},
               int depth = 0) {
        if (!m || depth > 6) return;
        if (!parent.isValid())
            for (int c = 0; c < m->columnCount(); ++c) {
                check(where + " header", m->headerData(c, Qt::Horizontal).toString());
                check(where + " header tip", m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
        const int rows = std::min(m->rowCount(parent), 400);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                check(where + " row", i.data().toString());
                check(where + " row tip", i.data(Qt::ToolTipRole).toString());
            }
            const QModelIndex first = m->index(r, 0, parent);
            if (m->hasChildren(first) && !m->canFetchMore(first)) model(where, m, first, depth + 1);
        }
    }

    // A view of the file system: the names are the user's; sizes, types and times are ours.
    static bool showsFiles(const QAbstractItemModel* m) {
        while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(m)) m = proxy->sourceModel();
        return qobject_cast<const QFileSystemModel*>(m) != nullptr;
    }
    void files(const QString& where, const QAbstractItemView* v) {
        const QAbstractItemModel* m = v->model();
        for (int c = 0; c < m->columnCount(); ++c) check(where + " header", m->headerData(c, Qt::Horizontal).toString());
        const int rows = std::min(m->rowCount(v->rootIndex()), 50);
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c < m->columnCount(v->rootIndex()); ++c)
                check(where + " file column", m->index(r, c, v->rootIndex()).data().toString());
    }

    void action(const QString& where, QAction* a) {
        if (!a || a->isSeparator()) return;
        check(where + " action", QString(a->text()).remove(QLatin1Char('&')));
        check(where + " action tip", a->toolTip() == QString(a->text()).remove(QLatin1Char('&')) ? QString() : a->toolTip());
        check(where + " action status", a->statusTip());
        if (QMenu* sub = a->menu()) menu(where, sub);
    }

    void menu(const QString& where, QMenu* m) {
        if (!m || menus_.contains(m)) return;
        menus_.insert(m);
        check(where + " menu", m->title());
        for (QAction* a : m->actions()) action(where + " menu", a);
    }

    // What every widget below root shows, its tips and lists; tabs are walked one by one.
    void widgets(const QString& where, QWidget* root) {
        check(where + " title", root->windowTitle());
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
            const QString at = where + " " + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            check(at + " tip", w->toolTip());
            check(at + " what", w->whatsThis());
            if (auto* l = qobject_cast<QLabel*>(w)) check(at, l->text());
            if (auto* b = qobject_cast<QAbstractButton*>(w)) check(at, QString(b->text()).remove(QLatin1Char('&')));
            if (auto* c = qobject_cast<QCommandLinkButton*>(w)) check(at, c->description());
            if (auto* g = qobject_cast<QGroupBox*>(w)) check(at, g->title());
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                check(at, e->placeholderText());
                check(at, e->text());
            }
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i) check(at + " item", c->itemText(i));
            if (auto* t = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < t->count(); ++i) {
                    check(at + " tab", t->tabText(i));
                    check(at + " tab tip", t->tabToolTip(i));
                }
            if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
                if (showsFiles(v->model())) files(at, v);
                else model(at, v->model());
            }
            if (auto* m = qobject_cast<QMenu*>(w)) menu(at, m);
            for (QAction* a : w->actions()) action(at, a);
        }
    }

    // Every tab of every tab widget below root in turn, so that tabs filled when shown are read.
    void tabs(const QString& where, QWidget* root) {
        for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                widgets(where + " tab " + tabs->tabText(i), tabs->widget(i));
            }
            tabs->setCurrentIndex(was);
        }
    }

    void report() const {
        for (const Finding& f : found)
            ADD_FAILURE() << f.where.toStdString() << ": \"" << f.text.left(160).toStdString() << "\" "
                          << f.why.toStdString();
    }

    std::vector<Finding> found;

private:
    QSet<QString> seen_;
    QSet<QMenu*> menus_;
};

// The program's start makes its texts German (Qt's own, dates, numbers); the other tests of this
// program get back what they had.
class GermanTexts : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        before_ = QLocale();
        const QList<QObject*> had = qApp->children();
        ASSERT_TRUE(vx::ui::InstallGermanUi(*qApp)) << "Qt's German translations are missing";
        for (QObject* child : qApp->children())
            if (!had.contains(child)) added_ << child;
    }
    void TearDown() override {
        for (QObject* child : added_) {
            if (auto* translator = qobject_cast<QTranslator*>(child)) qApp->removeTranslator(translator);
            qApp->removeEventFilter(child);
            delete child;
        }
        QLocale::setDefault(before_);
        FrameTest::TearDown();
    }

private:
    QLocale before_;
    QList<QObject*> added_;
};

}  // namespace

// The judge itself: it catches what it is for and lets German texts and product names pass.
TEST(GermanTextJudge, TellsEnglishAndWindowsFromGerman) {
    const struct {
        const char* text;
        bool bad;
    } cases[] = {
        {"Exit", true},
        {"Datei: No such file or directory", true},
        {"12 bytes", true},
        {"4,5 KiB", true},
        {"geändert 18 Dec 2026", true},
        {"Zurzeit erzeugt Windows Miniaturansichten", true},
        {"Windows Firewall", true},
        {"Multirename: /tmp/a", true},
        {"Beenden", false},
        {"<b>Total:</b> 3 Datei(en)", true},
        {"12 Bytes", false},
        {"Internet Explorer-Verlauf", false},
        {"Windows-Programme unter Wine", false},
        {"Die Datei ist geschützt (TrustedInstaller)!", true},
        {"Liste Papierkörbe für Anwender S-1-22-1-1000 auf", true},
        {"<b>Fehler</b>: Datei oder Verzeichnis nicht gefunden", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!fault(QString::fromUtf8(c.text)).isEmpty(), c.bad) << c.text;
}

// The errors of the system calls a user meets most, in the words the logbook shows them.
TEST(GermanTextJudge, SystemErrorsReadGerman) {
    for (const int e : {ENOENT, EACCES, EPERM, EBUSY, ENOSPC, EROFS, EEXIST, ENOTDIR, EISDIR,
                        ENOTEMPTY, ELOOP, EIO, EINVAL, ETXTBSY, ENAMETOOLONG, EXDEV, EDQUOT}) {
        const QString text = QString::fromStdString(vx::platform::errorText(e));
        EXPECT_TRUE(fault(text).isEmpty()) << e << ": " << text.toStdString();
        EXPECT_NE(text, QString::fromLocal8Bit(std::strerror(e))) << e << " is the C library's text";
    }
    EXPECT_EQ(vx::platform::errorText(ENOENT), "Datei oder Verzeichnis nicht gefunden");
    EXPECT_EQ(vx::platform::errorText(100000), "Systemfehler 100000");
}

// The real window, every page with its tabs, menus and popups, in the German locale of the
// program (the session itself speaks English here, as many do).
TEST_F(GermanTexts, EveryPageTabAndMenuOfTheMainWindow) {
    auto frame = start();
    frame->show();
    QCoreApplication::processEvents();
    if (frame->FbWizardActive) {
        Walk wizard;
        wizard.widgets(QStringLiteral("wizard"), frame.get());
        wizard.report();
        frame->SetWizardActive(false);
    }
    frame->resize(1280, 900);
    QCoreApplication::processEvents();
    Walk walk;
    walk.menu(QStringLiteral("page menu"), frame->BuildCategoriesMenu());
    for (int page = 0; page < PageCount; ++page) {
        frame->GotoPage(page, false, false);
        QCoreApplication::processEvents();
        const QString where = QStringLiteral("page %1").arg(page);
        walk.widgets(where, frame->Page(page));
        walk.tabs(where, frame->Page(page));
    }
    // What the frame itself shows around the pages: tool bar, status line, description box.
    walk.widgets(QStringLiteral("frame"), frame.get());
    // Popups that have no parent widget among the pages.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(top)) walk.menu(QStringLiteral("popup"), m);
    walk.report();
}

// The logbook after common failures: a file to shred that is gone, one another program holds,
// an empty folder on the list; each row in German.
TEST_F(GermanTexts, LogbookRowsOfCommonFailures) {
    auto frame = start({"-HIDE"});
    const auto& box = vxtest::Sandbox::current();
    const QString held = QString::fromStdString(box.writeFile("liste/gehalten.txt", "GEHALTEN"));
    const QString plainFile = QString::fromStdString(box.writeFile("liste/weg.txt", "WEG"));
    QProcess child;
    child.start("/bin/sh", {"-c", "exec 3<\"$0\"; echo bereit; exec sleep 60", held});
    ASSERT_TRUE(child.waitForReadyRead(10000));
    QStringList files{held, plainFile, QString::fromStdString(box.root()) + "/liste/fehlt.txt"};
    frame->ShredFileList(files, false, 16);
    child.kill();
    child.waitForFinished();
    Walk walk;
    const QStringList rows = logLines(*frame);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows) walk.check(QStringLiteral("logbook"), row);
    for (const QString& message : messages) walk.check(QStringLiteral("message"), message);

    // A list and a task list that cannot be saved or read: a file stands where their folder goes.
    const std::string blocker = box.writeFile("kein-ordner", "x");
    const QString inside = QString::fromStdString(blocker) + "/liste.txt";
    const auto caught = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(kein Fehler)");
    };
    vx::base::TStringList list;
    list.Add(QStringLiteral("/tmp/eintrag"));
    walk.check(QStringLiteral("list save"), caught([&] { list.SaveToFile(inside); }));
    walk.check(QStringLiteral("list load"), caught([&] { list.LoadFromFile(inside); }));
    std::vector<vx::base::TShredderTask> tasks(1);
    walk.check(QStringLiteral("task list save"), caught([&] { vx::tasks::SaveTaskList(inside, tasks); }));
    walk.check(QStringLiteral("task list load"), caught([&] { vx::tasks::LoadTaskList(inside, tasks); }));
    walk.report();
}

// The program's file dialog lists sizes and times in German, whatever the session's language.
TEST_F(GermanTexts, TheFileDialogListsSizesAndDatesInGerman) {
    const auto& box = vxtest::Sandbox::current();
    const QString folder =
        QFileInfo(QString::fromStdString(box.writeFile("dialog/klein.txt", "zwölf Zeichen"))).path();
    box.writeFile("dialog/groesser.bin", std::string(5000, 'x'));
    box.writeFile("dialog/eins.bin", "1");
    auto frame = start({"-HIDE"});
    QFileDialog dialog(frame.get(), QStringLiteral("Auswahl einer Datei"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }));
    Walk walk;
    walk.widgets(QStringLiteral("file dialog"), &dialog);
    walk.report();
    // The files with their sizes as the German locale writes them, one byte in the singular.
    QStringList sizes;
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        sizes << view->model()->index(r, 1, view->rootIndex()).data().toString();
    sizes.sort();
    EXPECT_EQ(sizes.join(" | ").toStdString(), "1 Byte | 14 Bytes | 4,9 kB");
}

// The companion programs' windows as they come up: the task list and its wizard, the task
// starter, the zone monitor and the quarantine.
TEST_F(GermanTexts, TheCompanionWindows) {
    Walk walk;
    {
        vx::tasks::TfmTastPlaner planner;
        planner.show();
        QCoreApplication::processEvents();
        walk.widgets(QStringLiteral("task list"), &planner);
        walk.tabs(QStringLiteral("task list"), &planner);
    }
    {
        vx::tasks::TfmTaskPlaner wizard;
        walk.widgets(QStringLiteral("task wizard"), &wizard);
        walk.tabs(QStringLiteral("task wizard"), &wizard);
        if (auto* pages = wizard.findChild<QStackedWidget*>())
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                walk.widgets(QStringLiteral("task wizard step %1").arg(i), pages->widget(i));
            }
    }
    {
        vx::tasks::TfmJobtender starter;
        walk.widgets(QStringLiteral("task starter"), &starter);
    }
    {
        vx::zones::TfmWipezone monitor(programFile);
        walk.widgets(QStringLiteral("zone monitor"), &monitor);
        walk.tabs(QStringLiteral("zone monitor"), &monitor);
    }
    {
        vx::tools::TfmDFQuarantine quarantine;
        walk.widgets(QStringLiteral("quarantine"), &quarantine);
        walk.tabs(QStringLiteral("quarantine"), &quarantine);
    }
    walk.report();
}
