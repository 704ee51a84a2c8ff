// Time and peak memory of a scan of a store of VALUES values (default 1,000,000, spread over
// 1,000 keys below HKCU\Software), against a plain walk of every key and value of that store in
// the same run. The store lies in a fresh temporary folder (regscanbench::BenchRoot).
//   vx_regscan_bench [VALUES]
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "regscan/scan_session.h"
#include "bench/regscan/regscan_bench_support.h"

namespace reg = vx::platform::registry;
using regscanbench::Clock;
using regscanbench::peakKiB;
using regscanbench::QuietDisplay;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long values = argc > 1 ? std::atol(argv[1]) : 1000000;
    const regscanbench::BenchRoot root;
    const int keys = 1000;
    const long perKey = values / keys;
    for (int k = 0; k < keys; ++k) {
        reg::runInTransaction([&] {
            reg::Key key;
            reg::Status s = reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Bench\\K" + std::to_string(k),
                                           reg::KEY_ALL_ACCESS, key);
            for (long v = 0; v < perKey && s == reg::ERROR_SUCCESS; ++v)
                s = reg::setString(key, "v" + std::to_string(v), "C:\\Program Files\\App\\x.exe /S");
            return s;
        });
    }

    auto start = Clock::now();
    long walked = 0;
    reg::Key bench;
    reg::openKey(reg::HKEY_CURRENT_USER, "Software\\Bench", reg::KEY_READ, bench);
    std::vector<std::string> names;
    reg::subKeyNames(bench, names);
    for (const std::string& name : names) {
        reg::Key key;
        std::vector<reg::ValueEntry> entries;
        if (reg::openKey(bench, name, reg::KEY_READ, key) == reg::ERROR_SUCCESS && reg::values(key, entries) == 0)
            walked += long(entries.size());
    }
    const double walk = std::chrono::duration<double>(Clock::now() - start).count();

    vx::regscan::TScanTexts texts;
    QuietDisplay display;
    std::atomic<bool> terminated{false};
    vx::regscan::TScanSession session(texts, display, terminated);
    QVector<vx::regscan::TScanSession::TCategoryRow> rows;
    for (int c = 0; c < vx::regscan::CategoryCount; ++c) rows.append({c, true, true});
    start = Clock::now();
    session.RunCategories(rows, vx::regscan::LandedChecks());
    const double scan = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("values %ld (walked %ld)\nplain walk  %.3f s\nscan        %.3f s  (%d findings)\npeak memory %ld KiB\n",
                values, walked, walk, scan, session.OverallErrors(), peakKiB());
    return 0;
}
