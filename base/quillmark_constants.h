#pragma once
// uQuillmarkConstants: the actions an elevated restart of the main program performs, named on its
// command line as "-elev=" followed by the identifier. Compared exactly (case-sensitive).
#include <QString>

namespace vx::base {

inline const QString ElevActionUpdate = QStringLiteral("upd");
inline const QString ElevActionDrives = QStringLiteral("drvs");
inline const QString ElevActionRegistryClean = QStringLiteral("regc");
inline const QString ElevActionRegistryQuarantine = QStringLiteral("regq");
inline const QString ElevActionTaskQueue = QStringLiteral("tsq");
inline const QString ElevActionOPF = QStringLiteral("OPF");
inline const QString ElevActionRCM = QStringLiteral("RCM");
inline const QString ElevActionCPI = QStringLiteral("CPI");
inline const QString ElevActionRWT = QStringLiteral("RWT");

// Whether text is one of the identifiers above.
bool IsElevAction(const QString& text);

}  // namespace vx::base
