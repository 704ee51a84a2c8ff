#pragma once
// The restore point before a repair: Rpmaker snapshots the registry store (what a repair can
// change), with this program's own rights, and the repair waits for it.
#include <QString>

#include <cstdint>
#include <functional>

namespace vx::regscan {

// HKEY_CURRENT_USER "\Software\Vellumtrex\Quillmark\General" "Create RP" exists and is 1.
bool IsCreateRestorePointEnabled();

class TRestorePointMaker {
public:
    // Rpmaker beside the program.
    explicit TRestorePointMaker(QString ProgramFile);
    QString ProgramFile;
    // How long a point may take, and how long one already running may still take.
    uint32_t TimeoutMs = 120000;
    // Whether points can be made at all (tests answer it).
    std::function<bool()> Available;

    // 0: no point was asked for, or Rpmaker made it (exit code 0). -99: it could not start, failed
    // or did not end in time; Reason says which.
    int StartRestorePointMaker();
    QString Reason;
};

}  // namespace vx::regscan
