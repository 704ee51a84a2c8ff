#pragma once
// What the host program does for a file-manager action: find the registered library of the
// extension's class, load it, hand it the selection, build its menu and invoke the chosen command,
// as a file manager that speaks the component model would.
#include <string>
#include <vector>

#include "shell/ext/shell_ext_com.h"

namespace vx::shell {

// The library registered for the extension's class (InprocServer32); empty when not registered.
std::string RegisteredLibraryPath();

// The local path of a "file://" URI (host empty or "localhost", percent escapes decoded); false
// for any other URI, a malformed escape or a path that is not absolute.
bool PathFromFileUri(const std::string& uri, std::string& path);

// Runs command offset `verb` for the paths (relative ones are taken against the working folder).
// The result of the command, or a failure code with a German reason in *error.
HRESULT RunShellCommand(uint32_t verb, const std::vector<std::string>& paths, InvokeWindow* window,
                        std::string* error);

}  // namespace vx::shell
