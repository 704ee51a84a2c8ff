#pragma once
// The file-manager actions that bring the context menu to the desktop's file managers: a Dolphin
// service menu, a folder of Nautilus scripts and one Nemo action per command, all in the user's
// data folder ($XDG_DATA_HOME). Each calls the host program with the command's offset and the
// selected paths (Nemo: their file URIs); the host loads the library and runs the command. Every
// file carries our mark, so removing takes away only what this installed.
#include <string>
#include <vector>

namespace vx::shell {

// The files (and the one folder) an installation consists of, for the current environment.
struct ActionFileSet {
    std::string dolphinServiceMenu;  // .../kio/servicemenus/vellumtrex-rirozere.desktop
    std::string nautilusFolder;      // .../nautilus/scripts/Vellumtrex Rirozere
    std::vector<std::string> nautilusScripts;
    std::vector<std::string> nemoActions;  // .../nemo/actions/vellumtrex-rirozere-<n>.nemo_action
    std::vector<std::string> all() const;  // every file
};
ActionFileSet ActionFiles();

// Writes every action file for the host program; false (with errno's text in *error) at the
// first file that cannot be written. Files written before stay.
bool InstallFileManagerActions(const std::string& hostProgram, std::string* error = nullptr);
// Removes every action file that carries our mark, and the script folder when it is then empty.
// False when one of ours could not be removed.
bool RemoveFileManagerActions();

// One argument of an Exec line of a desktop entry or a Nemo action, quoted as those files need.
std::string DesktopExecArgument(const std::string& argument);

}  // namespace vx::shell
