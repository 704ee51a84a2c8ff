// Time and peak memory of the checks of program shortcuts, obsolete start-menu entries (with an
// older system injected) and most-recently-used lists: SHORTCUTS shortcut files (default 100,000;
// shell links, desktop entries and symbolic links in turn, in folders of 1,000, every other one
// dead) in one listed folder, and as many entries spread over the store's lists, the sort orders
// and recently-used.xbel, half of them naming files that exist. Everything lives in a temporary
// folder (VELLUMTREX_REGISTRY_DIR, XDG_DATA_HOME, drive C:).
//   vx_regscan_shortcuts_bench [SHORTCUTS]
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/profile_ini_file.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "regscan/check_recent_lists.h"
#include "regscan/check_shortcuts.h"
#include "bench/regscan/regscan_bench_support.h"

namespace reg = vx::platform::registry;
using regscanbench::Clock;
using regscanbench::peakKiB;
using regscanbench::QuietDisplay;

namespace {

void putLE(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// A shell link with a local target path in its link-info part.
QByteArray shellLink(const QByteArray& local) {
    QByteArray b;
    putLE(b, 0x4C, 4);
    b.append(QByteArray::fromHex("0114020000000000c000000000000046"));
    putLE(b, 0x02, 4);
    b.append(QByteArray(4 + 24 + 4 + 4, '\0'));
    putLE(b, 1, 4);
    b.append(QByteArray(12, '\0'));
    const uint32_t header = 0x1C, volume = 0x11;
    putLE(b, header + volume + uint32_t(local.size()) + 2, 4);
    putLE(b, header, 4);
    putLE(b, 1, 4);
    putLE(b, header, 4);
    putLE(b, header + volume, 4);
    putLE(b, 0, 4);
    putLE(b, header + volume + uint32_t(local.size()) + 1, 4);
    putLE(b, volume, 4);
    putLE(b, 3, 4);
    putLE(b, 0, 4);
    putLE(b, 0x10, 4);
    b.append('\0').append(local).append('\0').append('\0');
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Values of one list key of the user's.
void fillValues(const std::string& key, long count, const std::function<void(reg::Key&, long)>& put) {
    regscanbench::FillKey(reg::HKEY_CURRENT_USER, key, count, [&](reg::Key& k, long i) {
        put(k, i);
        return reg::ERROR_SUCCESS;
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long shortcuts = argc > 1 ? std::atol(argv[1]) : 100000;
    const regscanbench::BenchRoot bench;
    const QString root = bench.Path();
    bench.Set("VELLUMTREX_DRIVE_D", QStringLiteral("/c"));
    bench.Set("VELLUMTREX_FOLDER_PROGRAMS", QStringLiteral("/programs"));
    for (long i = 0; i < shortcuts; i += 2) writeFile(root + QStringLiteral("/c/f/%1.exe").arg(i), {});
    const auto timed = [](const char* what, auto&& body) { regscanbench::Timed(what, body, 34); };

    timed("fill", [&] {
        // Odd numbers name files that were never made.
        for (long i = 0; i < shortcuts; ++i) {
            const QString folder = root + QStringLiteral("/menu/%1").arg(i / 1000);
            if (i % 1000 == 0) QDir().mkpath(folder);
            const QString target = root + QStringLiteral("/c/f/%1.exe").arg(i);
            switch (i % 3) {
            case 0:
                writeFile(folder + QStringLiteral("/%1.lnk").arg(i), shellLink(QStringLiteral("D:\\f\\%1.exe").arg(i).toLatin1()));
                break;
            case 1:
                writeFile(folder + QStringLiteral("/%1.desktop").arg(i),
                          "[Desktop Entry]\nType=Application\nExec=" + target.toUtf8() + " %U\n");
                break;
            default:
                if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + QStringLiteral("/%1").arg(i)).constData()) != 0)
                    std::perror("symlink");
            }
        }
        vx::base::TProfileIniFile ini(root + QStringLiteral("/Rirozere.ini"));
        ini.WriteString(QStringLiteral("SCE0"), QStringLiteral("name"), root + QStringLiteral("/menu"));
        ini.WriteBool(QStringLiteral("SCE0"), QStringLiteral("a"), true);

        // The lists and the sort orders, a fifth of the entries each.
        const long share = shortcuts / 5;
        const auto file = [&](long i) { return "C:\\f\\" + std::to_string(i) + ".exe"; };
        fillValues("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
                   share, [&](reg::Key& k, long i) { reg::setString(k, "v" + std::to_string(i), file(i) + "\\1"); });
        fillValues("Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache", share,
                   [&](reg::Key& k, long i) { reg::setString(k, file(i), "x"); });
        fillValues("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\exe", share,
                   [&](reg::Key& k, long i) { reg::setString(k, "v" + std::to_string(i), file(i)); });
        fillValues("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs", share,
                   [&](reg::Key& k, long i) {
                       reg::Key sub;
                       if (reg::createKey(k, "p" + std::to_string(i), reg::KEY_ALL_ACCESS, sub) == reg::ERROR_SUCCESS)
                           reg::setDword(sub, "Order", 1);
                   });
        for (long i = 0; i < share; i += 2) QDir().mkpath(root + QStringLiteral("/programs/p%1").arg(i));
        QByteArray xbel = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n";
        for (long i = 0; i < share; ++i)
            xbel += "<bookmark href=\"" +
                    QUrl::fromLocalFile(root + QStringLiteral("/c/f/%1.exe").arg(i)).toEncoded() + "\"/>\n";
        writeFile(root + QStringLiteral("/data/recently-used.xbel"), xbel + "</xbel>\n");
    });

    vx::regscan::TScanTexts texts;
    QuietDisplay display;
    std::atomic<bool> terminated{false};
    vx::base::TProfileIniFile ini(root + QStringLiteral("/Rirozere.ini"));
    const struct {
        const char* what;
        void (*check)(vx::regscan::TScanSession&);
    } runs[] = {
        {"program shortcuts", vx::regscan::CheckProgramShortcuts},
        {"start menu (older system)", [](vx::regscan::TScanSession& s) { vx::regscan::CheckObsoleteStartMenu(s, vx::base::osWinXP); }},
        {"most-recently-used lists", [](vx::regscan::TScanSession& s) { vx::regscan::CheckMostRecentlyUsed(s); }},
    };
    for (const auto& run : runs) {
        vx::regscan::TScanSession session(texts, display, terminated);
        session.FiniFile = &ini;
        timed(run.what, [&] { run.check(session); });
        std::printf("%-34s %d findings\n", "", session.OverallErrors());
    }
    std::printf("shortcuts %ld, peak memory %ld KiB\n", shortcuts, peakKiB());
    return 0;
}
