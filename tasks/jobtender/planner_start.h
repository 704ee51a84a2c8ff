#pragma once
// Starting the task planner from the starter, or bringing a running planner's window forward.
#include <QString>

#include <cstdint>

namespace vx::tasks {

inline constexpr char kPlannerProgram[] = "Ridaduzad8";
inline constexpr char kPlannerTitle[] = "Vellumtrex Rirozere - Aufgabenplaner";

// "Ridaduzad8" in the folder of the main program's RootDir. False when it is not there. A running
// planner's window comes to the front (True); otherwise the planner is started and given WaitMs
// (the caller's events run meanwhile): True when it still runs then.
bool StartOrShowPlanner(uint32_t WaitMs = 1000);

}  // namespace vx::tasks
