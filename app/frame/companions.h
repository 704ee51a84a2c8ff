#pragma once
// The companion programs the main program starts, finds and closes: the zone monitor, the task
// planner, the task starter and the forensic module. A program that runs already is found by its
// program file and not started twice; the planner's and the forensic module's windows come to the
// front instead. The planner, the starter and the monitor are never started from a portable copy.
#include <QString>
#include <cstdint>

namespace vx::app {

class IMainFrame;

class TCompanions {
  public:
    explicit TCompanions(IMainFrame& Frame) : frame_(Frame) {}

    // ---- the zone monitor (VXWipezone in the folder of its RootDir, else the program folder)
    QString ZoneMonitorPath() const;
    bool IsZoneMonitorRunning(bool StartIfNotRunning);
    bool StartZoneMonitor();
    bool StopZoneMonitor();
    // Asks a running monitor to read the zone files again: one byte on "VXS_WZ_CHANEL", waiting
    // with the event loop running. False (and a logbook entry) when it did not answer in time.
    bool SendZoneReload();

    // ---- task planner, task starter (folder of the main program's RootDir, else the program
    // folder) and the forensic module (program folder)
    QString SchedulerPath() const;
    QString JobtenderPath() const;
    QString ForensicToolPath() const;
    bool StartScheduler();
    bool StartJobtender();
    bool StopJobtender();
    void CheckAndStartForensicTool();
    bool StartOrActivateForensicTool();
    // The guard of the planner and starter buttons: a control tagged 2 (switched off in the
    // portable copy) says so and starts nothing. True when the start may go on.
    bool PassesPortableGuard(int SenderTag);

    // How long a start waits for the program to handle input, and a reload for its answer.
    uint32_t FMonitorIdleWaitMs = 1000;
    uint32_t FMonitorStartWaitMs = 3000;
    uint32_t FProgramWaitMs = 1000;
    uint32_t FReloadWaitMs = 10000;

  private:
    IMainFrame& frame_;
};

// Texts and names shared with the pages and tests.
inline constexpr char kZoneMonitorTitle[] = "Vellumtrex Rirozere - Löschzonenüberwachung";
inline constexpr char kSchedulerTitle[] = "Vellumtrex Rirozere - Aufgabenplaner";
inline constexpr char kForensicToolTitle[] = "Forensik-Tool Miniatur";
inline constexpr char kZoneReloadChannel[] = "VXS_WZ_CHANEL";
inline constexpr int kForensicQuestionId = 24;

}  // namespace vx::app
