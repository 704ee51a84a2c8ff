#pragma once
// Rpmaker: the registry repair starts it (elevated) before it changes anything; it makes a restore
// point of the registry store when the user's option "Create RP" asks for one.
#include <iosfwd>

namespace vx::tools {

// HKCU "\Software\Vellumtrex\Quillmark\General", value "Create RP" read as a 32-bit integer: only
// 1 makes a point. 0 when a point was made or none was asked for, 1 when it failed (the reason
// goes to `errors`).
int CreateRestorePointIfEnabled(std::ostream& errors);
// Begins the change (100), and ends it (101) once the copies are complete. 0 or 1 as above.
int CreateRestorePoint(std::ostream& errors);

}  // namespace vx::tools
