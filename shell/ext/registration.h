#pragma once
// Registration of the extension for the registering user: the handler keys "Vellumtrex Rirozere"
// that the main program tests for and the class registration with the library's path in that
// user's classes, the file-manager actions in that user's data folder that reach the library
// through the host program beside it, and, for an elevated caller only, the machine's approval
// value.
#include <string>

#include "shell/ext/shell_ext_com.h"

namespace vx::shell {

constexpr const char* kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr const char* kHandlerName = "Vellumtrex Rirozere";
constexpr const char* kScriptHandlerName = "Rirozere";
constexpr const char* kHostProgramName = "VXShredderShellHost";

// The host program in the library's folder.
std::string HostProgramBeside(const std::string& libraryPath);

// DllRegisterServer / DllUnregisterServer for the library at libraryPath.
HRESULT RegisterServer(const std::string& libraryPath);
HRESULT UnregisterServer();

}  // namespace vx::shell
