// The repair and restore of FINDINGS findings (default 31,412) in the real main window beside the
// same work headless: the time of each, the window's longest stall (the gap between two ticks of a
// 10 ms timer, which run only while the window handles its events), and how many distinct values
// the bars showed. Half the findings are keys with two values, half single values of keys that
// stay, each half in a store tree of its own per run. Everything lives in a folder of its own.
//   vx_regscan_window_bench [FINDINGS]
// Run it under Xvfb (or with QT_QPA_PLATFORM=offscreen); it prints one line per step.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "base/ui/yes_no_dlg.h"
#include "frame_api/page_table.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_quarantine.h"
#include "regscan/registry_quarantine_view.h"
#include "regscan/repair_run.h"
#include "bench/regscan/regscan_bench_support.h"

namespace reg = vx::platform::registry;
using namespace vx::regscan;

namespace {

// A root of its own for everything the program reads and writes: HOME, the XDG folders, the
// runtime folder, the store, and the machine's run folder, spool and system root, so that no
// run reaches the machine's user or services. Removed at the end.
class WindowRoot {
public:
    WindowRoot() {
        // Short: socket paths in the runtime folder must stay below 108 bytes.
        std::vector<char> name(std::begin("/tmp/vxb-XXXXXX"), std::end("/tmp/vxb-XXXXXX"));
        root_ = QString::fromLocal8Bit(::mkdtemp(name.data()));
        const QString home = root_ + QStringLiteral("/home");
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        set("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
        set("XDG_RUNTIME_DIR", root_ + QStringLiteral("/run"));
        QFile::setPermissions(root_ + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) set(variable, Tmp());
        set("VELLUMTREX_REGISTRY_DIR", root_ + QStringLiteral("/registry"));
        set("VELLUMTREX_SYSTEM_RUN_DIR", root_ + QStringLiteral("/system-run"));
        set("VELLUMTREX_SPOOL_DIR", root_ + QStringLiteral("/spool"));
        set("VELLUMTREX_SYSTEM_ROOT", root_ + QStringLiteral("/system"));
        setenv("VELLUMTREX_PRELOAD_LIST", (root_ + QStringLiteral("/etc/ld.so.preload")).toLocal8Bit().constData(), 1);
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_DIRS");
    }
    ~WindowRoot() {
        if (!root_.isEmpty()) QDir(root_).removeRecursively();
    }
    QString Tmp() const { return root_ + QStringLiteral("/tmp"); }

private:
    // Points the variable at the folder, which is made.
    static void set(const char* Variable, const QString& Folder) {
        QDir().mkpath(Folder);
        setenv(Variable, Folder.toLocal8Bit().constData(), 1);
    }
    QString root_;
};

// Keys (with a default and a DWORD value) and single values of keys that stay, below Tree.
void fillStore(const std::string& Tree, long Keys, long Values) {
    regscanbench::Timed("fill the store", [&] {
        for (long i = 0; i < Keys; i += 10000)
            reg::runInTransaction([&] {
                reg::Status s = reg::ERROR_SUCCESS;
                for (long k = i; k < std::min(Keys, i + 10000) && s == reg::ERROR_SUCCESS; ++k) {
                    reg::Key key;
                    s = reg::createKey(reg::HKEY_CURRENT_USER, Tree + "\\Keys\\K" + std::to_string(k), reg::KEY_ALL_ACCESS, key);
                    if (s == reg::ERROR_SUCCESS) s = reg::setString(key, "", "C:\\gone\\" + std::to_string(k));
                    if (s == reg::ERROR_SUCCESS) s = reg::setDword(key, "n", uint32_t(k));
                }
                return s;
            });
        for (long i = 0; i < Values; i += 10000)
            reg::runInTransaction([&] {
                reg::Status s = reg::ERROR_SUCCESS;
                for (long v = i; v < std::min(Values, i + 10000) && s == reg::ERROR_SUCCESS; ++v) {
                    reg::Key key;
                    s = reg::createKey(reg::HKEY_CURRENT_USER, Tree + "\\Values\\V" + std::to_string(v / 100),
                                       reg::KEY_ALL_ACCESS, key);
                    if (s == reg::ERROR_SUCCESS) s = reg::setString(key, "v" + std::to_string(v), "C:\\gone.exe");
                }
                return s;
            });
    });
}

// The findings of fillStore in the session's grid, every one ticked, with their summary rows.
void addFindings(TScanSession& Session, const QString& Tree, long Keys, long Values) {
    const TScanTexts& texts = Session.Texts();
    Session.KeyProtected = nullptr;
    int errors = 0;
    for (long i = 0; i < Keys; ++i) {
        const QString sub = QStringLiteral("\\%1\\Keys\\K%2").arg(Tree).arg(i);
        Session.AddScanResult(texts.Caption(catApplicationPath), reg::HKEY_CURRENT_USER, QStringLiteral("HKEY_CURRENT_USER") + sub,
                              sub, QString(), QStringLiteral("d"), dtKey, QStringLiteral("Grund"), texts["strHigh"], errors,
                              catApplicationPath, true);
    }
    for (long i = 0; i < Values; ++i) {
        const QString sub = QStringLiteral("\\%1\\Values\\V%2").arg(Tree).arg(i / 100);
        Session.AddScanResult(texts.Caption(catSharedDLLs), reg::HKEY_CURRENT_USER, QStringLiteral("HKEY_CURRENT_USER") + sub,
                              sub, QStringLiteral("v%1").arg(i), QStringLiteral("d"), dtValue, QStringLiteral("Grund"),
                              texts["strHigh"], errors, catSharedDLLs, true);
    }
    Session.SetSummaryRow(texts.Caption(catApplicationPath) + QStringLiteral(" = %1").arg(Keys), catApplicationPath,
                          Session.gridSummary.GetFreeGridRow(0), 2, int(Keys));
    Session.SetSummaryRow(texts.Caption(catSharedDLLs) + QStringLiteral(" = %1").arg(Values), catSharedDLLs,
                          Session.gridSummary.GetFreeGridRow(0), 2, int(Values));
    Session.SetOverallErrors(int(Keys + Values));
    for (int r = 1; r < Session.gridScanResult.RowCount(); ++r)
        if (Session.gridScanResult.HasCheckBox(r)) Session.gridScanResult.SetChecked(r, true);
}

// The longest gap between two ticks of a 10 ms timer while it runs, and the values a bar took.
class StallWatch {
public:
    explicit StallWatch(const std::vector<QProgressBar*>& Bars) : bars_(Bars) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
            for (QProgressBar* bar : bars_) values_.insert(bar->value());
        });
        timer_.start(10);
        clock_.start();
    }
    qint64 Longest() const { return longest_; }
    size_t BarValues() const { return values_.size(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    std::vector<QProgressBar*> bars_;
    std::set<int> values_;
};

}  // namespace

int main(int argc, char** argv) {
    const WindowRoot box;
    QApplication app(argc, argv);
    const long findings = argc > 1 ? std::atol(argv[1]) : 31412;
    const long keys = findings / 2, values = findings - keys;
    vx::platform::setAdministratorForTesting(false);

    // Headless: the session, the repair and the quarantine's restore without a window.
    std::printf("headless, %ld findings\n", findings);
    fillStore("Software\\Headless", keys, values);
    double headlessRepair = 0, headlessRestore = 0;
    {
        TScanTexts texts;
        regscanbench::QuietDisplay display;
        std::atomic<bool> terminated{false};
        TScanSession session(texts, display, terminated);
        regscanbench::Timed("findings into the grid", [&] { addFindings(session, QStringLiteral("Software\\Headless"), keys, values); });
        TRegBackup backup;
        const QString file = box.Tmp() + QStringLiteral("/RegBackup.xml");
        TRepairHooks hooks;
        hooks.AskQuestionOnce = [](const QString&, int) { return 6; };
        hooks.StartRestorePointMaker = [] { return 0; };
        hooks.SaveBackup = [&] { return backup.Save(file); };
        TRepairRun repair(session, backup, hooks);
        headlessRepair = regscanbench::Timed("repair", [&] { repair.RepairSelectedErrors(true); });
        std::printf("%-28s %d repaired\n", "", repair.Repaired);
        headlessRestore = regscanbench::Timed("restore every entry", [&] {
            for (QDomElement e : backup.Elements()) {
                QStringList errors;
                RestoreQuarantineElement(backup, e, errors);
            }
            backup.Save(file);
        });
    }

    // The window: the program started from the sandbox, on the scanner's page with the logbook on.
    std::printf("window, %ld findings\n", findings);
    fillStore("Software\\Window", keys, values);
    vx::ui::TfmYesNoDlg::SetAnswerHook([](vx::ui::TfmYesNoDlg&) -> std::optional<int> { return vx::ui::mrYes; });
    const QString program = box.Tmp() + QStringLiteral("/install/Quillmark");
    QDir().mkpath(QFileInfo(program).path());
    {
        QFile file(program);
        if (!file.open(QIODevice::WriteOnly) || file.write("program file") < 0) return 1;
    }
    auto frame = std::make_unique<vx::app::TfmMain>();
    frame->FormCreate({}, program);
    frame->resize(1200, 850);
    frame->show();
    if (frame->FbWizardActive) frame->SetWizardActive(false);
    frame->GotoPage(vx::app::pgRegistryCleaner, true, false);
    QCoreApplication::processEvents();
    vx::app::TRegistryCleanerPage& page = *frame->aopRegistryCleaner;
    regscanbench::Timed("findings into the grid", [&] {
        addFindings(page.Session(), QStringLiteral("Software\\Window"), keys, values);
        page.FAnalyseFinished = true;
        page.SetApplicationStatus(asScanSummary);
        QCoreApplication::processEvents();
    });
    const std::vector<QProgressBar*> bars{frame->ProgressArea()->progressoverall, frame->ProgressArea()->Progress};
    double windowRepair = 0;
    {
        StallWatch watch(bars);
        windowRepair = regscanbench::Timed("repair", [&] { page.btnRepair->click(); });
        std::printf("%-28s longest stall %lld ms, %zu bar values, %d findings left\n", "", watch.Longest(),
                    watch.BarValues(), page.OverallErrors());
    }
    vx::app::TRegQuarantineView& quarantine = *page.QuarantineView;
    double windowRestore = 0;
    {
        StallWatch watch(bars);
        windowRestore = regscanbench::Timed("restore every entry", [&] {
            quarantine.btnRefreshQuarantine->click();
            quarantine.btnSelectAllQuarantine->click();
            quarantine.btnRestoreQuarantine->click();
        });
        std::printf("%-28s longest stall %lld ms, %zu bar values, %d entries left\n", "", watch.Longest(),
                    watch.BarValues(), quarantine.gridQuarantine->rowCount());
    }
    std::printf("window / headless: repair %.2f, restore %.2f\n", windowRepair / headlessRepair,
                windowRestore / headlessRestore);
    frame.reset();
    vx::ui::TfmYesNoDlg::SetAnswerHook(nullptr);
    return 0;
}
