// Time and peak memory of the repair of FINDINGS findings (default 100,000) with their backup
// into RegBackup.xml, and of the restore of every backed-up entry: half the findings are keys
// with two values, half single values of keys that stay, in the user's hive of a fresh store.
// Also the scan-side set-up (the findings put into the grid) and the backup's save and load.
//   vx_regscan_repair_bench [FINDINGS]
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_quarantine.h"
#include "regscan/repair_run.h"
#include "bench/regscan/regscan_bench_support.h"

namespace reg = vx::platform::registry;
using namespace vx::regscan;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long findings = argc > 1 ? std::atol(argv[1]) : 100000;
    const regscanbench::BenchRoot root;
    const long keys = findings / 2;
    const long values = findings - keys;
    const long perTransaction = 10000;
    regscanbench::Timed("fill the store", [&] {
        for (long start = 0; start < keys; start += perTransaction)
            reg::runInTransaction([&] {
                reg::Status s = reg::ERROR_SUCCESS;
                for (long i = start; i < std::min(keys, start + perTransaction) && s == reg::ERROR_SUCCESS; ++i) {
                    reg::Key key;
                    s = reg::createKey(reg::HKEY_CURRENT_USER, "Software\\BenchKeys\\K" + std::to_string(i),
                                       reg::KEY_ALL_ACCESS, key);
                    if (s == reg::ERROR_SUCCESS) s = reg::setString(key, "", "C:\\gone\\" + std::to_string(i));
                    if (s == reg::ERROR_SUCCESS) s = reg::setDword(key, "n", uint32_t(i));
                }
                return s;
            });
        // A hundred values a key, so that the keys stay when their values go.
        for (long start = 0; start < values; start += perTransaction)
            reg::runInTransaction([&] {
                reg::Status s = reg::ERROR_SUCCESS;
                for (long i = start; i < std::min(values, start + perTransaction) && s == reg::ERROR_SUCCESS; ++i) {
                    reg::Key key;
                    s = reg::createKey(reg::HKEY_CURRENT_USER, "Software\\BenchValues\\V" + std::to_string(i / 100),
                                       reg::KEY_ALL_ACCESS, key);
                    if (s == reg::ERROR_SUCCESS) s = reg::setString(key, "v" + std::to_string(i), "C:\\gone.exe");
                }
                return s;
            });
    });

    TScanTexts texts;
    regscanbench::QuietDisplay display;
    std::atomic<bool> terminated{false};
    TScanSession session(texts, display, terminated);
    session.KeyProtected = nullptr;
    regscanbench::Timed("findings into the grid", [&] {
        int errors = 0;
        for (long i = 0; i < keys; ++i) {
            const QString sub = QStringLiteral("\\Software\\BenchKeys\\K%1").arg(i);
            session.AddScanResult(texts.Caption(catApplicationPath), reg::HKEY_CURRENT_USER,
                                  QStringLiteral("HKEY_CURRENT_USER") + sub, sub, QString(), QStringLiteral("d"), dtKey,
                                  QStringLiteral("Grund"), texts["strHigh"], errors, catApplicationPath, true);
        }
        for (long i = 0; i < values; ++i) {
            const QString sub = QStringLiteral("\\Software\\BenchValues\\V%1").arg(i / 100);
            session.AddScanResult(texts.Caption(catSharedDLLs), reg::HKEY_CURRENT_USER,
                                  QStringLiteral("HKEY_CURRENT_USER") + sub, sub, QStringLiteral("v%1").arg(i),
                                  QStringLiteral("d"), dtValue, QStringLiteral("Grund"), texts["strHigh"], errors,
                                  catSharedDLLs, true);
        }
        // The count cell's text is what tells the repair that findings are left.
        session.SetSummaryRow(texts.Caption(catApplicationPath) + QStringLiteral(" = %1").arg(keys), catApplicationPath,
                              session.gridSummary.GetFreeGridRow(0), 2, int(keys));
        session.SetSummaryRow(texts.Caption(catSharedDLLs) + QStringLiteral(" = %1").arg(values), catSharedDLLs, session.gridSummary.GetFreeGridRow(0), 2,
                              int(values));
        for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
            if (session.gridScanResult.HasCheckBox(r)) session.gridScanResult.SetChecked(r, true);
    });
    const long afterGrid = regscanbench::peakKiB();

    TRegBackup backup;
    const QString file = root.Path(QStringLiteral("/RegBackup.xml"));
    TRepairHooks hooks;
    hooks.AskQuestionOnce = [](const QString&, int) { return 6; };
    hooks.StartRestorePointMaker = [] { return 0; };
    hooks.SaveBackup = [&] { return backup.Save(file); };
    TRepairRun repair(session, backup, hooks);
    repair.PackageInfoFolder = root.Path(QStringLiteral("/no-dpkg"));
    regscanbench::Timed("repair", [&] { repair.RepairSelectedErrors(true); });
    std::printf("%-28s %d repaired, %d failed, %lld bytes of backup\n", "", repair.Repaired, repair.Failed,
                static_cast<long long>(QFileInfo(file).size()));
    const long afterRepair = regscanbench::peakKiB();

    TRegBackup reloaded;
    regscanbench::Timed("load the backup", [&] { reloaded.Load(file); });
    int restored = 0, kept = 0;
    regscanbench::Timed("restore every entry", [&] {
        for (QDomElement e : reloaded.Elements()) {
            QStringList errors;
            (RestoreQuarantineElement(reloaded, e, errors) ? restored : kept) += 1;
        }
    });
    regscanbench::Timed("save the emptied backup", [&] { reloaded.Save(file); });
    std::printf("%-28s %d restored, %d kept\n", "", restored, kept);
    std::printf("findings %ld, peak memory %ld KiB after the grid, %ld KiB after the repair, %ld KiB at the end\n",
                findings, afterGrid, afterRepair, regscanbench::peakKiB());
    return 0;
}
