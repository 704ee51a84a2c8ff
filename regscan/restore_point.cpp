#include "regscan/restore_point.h"

#include <QFile>
#include <QFileInfo>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/restore_points.h"

namespace vx::regscan {

namespace reg = vx::platform::registry;

bool IsCreateRestorePointEnabled() {
    reg::Key key;
    if (reg::openKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark\\General", reg::KEY_READ, key) !=
        reg::ERROR_SUCCESS)
        return false;
    uint32_t value = 0;
    return reg::getDword(key, "Create RP", value) == reg::ERROR_SUCCESS && value == 1;
}

TRestorePointMaker::TRestorePointMaker(QString File)
    : ProgramFile(std::move(File)), Available(&vx::platform::RestorePointsAvailable) {}

int TRestorePointMaker::StartRestorePointMaker() {
    Reason.clear();
    if (!(Available ? Available() : vx::platform::RestorePointsAvailable()) || !IsCreateRestorePointEnabled())
        return 0;
    // Only the program beside this one: a bare or relative name would be looked up from whatever
    // folder the program was started in.
    if (!QFileInfo(ProgramFile).isAbsolute()) {
        Reason = QStringLiteral("Rpmaker wurde nicht gefunden: der Ordner des Programms ist nicht bekannt");
        return -99;
    }
    const std::string program = QFile::encodeName(ProgramFile).toStdString();
    // One started earlier (by us or by hand) finishes first: two snapshots at once would race.
    if (const auto running = vx::platform::ProcessObject::findByPath(program); running.isValid())
        running.WaitFor(TimeoutMs, true);
    std::string error;
    const auto process = vx::platform::ProcessObject(vx::platform::startProgram(
        program, {}, vx::platform::ShowState::Hidden, QFileInfo(ProgramFile).absolutePath().toStdString(), &error));
    if (!process.isValid()) {
        Reason = QStringLiteral("Rpmaker konnte nicht gestartet werden: %1").arg(QString::fromStdString(error));
        return -99;
    }
    // The repair may change only what the point already holds, so it waits for the point.
    if (!process.WaitFor(TimeoutMs, true)) {
        Reason = QStringLiteral("Rpmaker ist nicht rechtzeitig fertig geworden");
        return -99;
    }
    const auto code = process.exitCode();
    if (!code || *code != 0) {
        Reason = QStringLiteral("Rpmaker hat keinen Wiederherstellungspunkt erstellt (Ende %1)")
                     .arg(code ? QString::number(*code) : QStringLiteral("?"));
        return -99;
    }
    return 0;
}

}  // namespace vx::regscan
