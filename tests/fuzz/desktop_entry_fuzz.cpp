// Desktop entries, file-manager actions and systemd units of the user, as the scanner reads them.
#include <QDir>

#include "regscan/check_desktop_entries.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = QString::fromStdString(vxfuzz::asFile("entry.desktop", data, size));
    for (const bool escapes : {true, false})
        for (const vx::regscan::TKeyFileGroup& group : vx::regscan::ReadKeyFile(file, escapes)) {
            vx::regscan::DesktopExecProgram(group.value(QStringLiteral("Exec")));
            vx::regscan::UnitExecProgram(group.value(QStringLiteral("ExecStart")));
        }
    // The same bytes as the only entry of an autostart folder and a unit folder.
    static const QString folder = [] {
        const QString f = QString::fromStdString(vxfuzz::scratchFolder()) + QStringLiteral("/entries");
        QDir().mkpath(f);
        return f;
    }();
    vxfuzz::asFile("entries/a.desktop", data, size);
    vxfuzz::asFile("entries/a.service", data, size);
    vx::regscan::ReadAutostartEntries(folder);
    vx::regscan::ReadUserUnits(folder);
    return 0;
}
