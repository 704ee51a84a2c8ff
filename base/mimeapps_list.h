#pragma once
// The user's association lists of the desktop (mimeapps.list) and the desktop entries their ids
// name: where they lie, their lines, and their sections read as MIME type and desktop ids. Both
// the writer of the task-file association and the registry scanner read them here, with no link
// followed on the way to the list.
#include <set>
#include <string>
#include <vector>

namespace vx::base {

// $XDG_CONFIG_HOME/mimeapps.list (default ~/.config/mimeapps.list).
std::string UserMimeAppsListPath();
// $XDG_DATA_HOME/applications/mimeapps.list, the place older desktops wrote.
std::string UserDataMimeAppsListPath();
// The folders of desktop entries in lookup order: $XDG_DATA_HOME/applications, then the
// "applications" folder of each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::string> DesktopEntryFolders();
// The desktop ids of the entries below Folders: the path below its folder with "/" as "-"
// ("kde/x.desktop" is "kde-x.desktop"). Entries that are not regular files do not count.
std::set<std::string> DesktopIdsIn(const std::vector<std::string>& Folders);

// 0 with the whole content, ENOENT for a missing file, else the errno; no link is followed.
int ReadTextFileNoFollow(const std::string& Path, std::string& Content);

// The pieces of a list's lines, shared with the code that edits one line in place.
std::vector<std::string> SplitLines(const std::string& Text);
std::string TrimmedLine(const std::string& Line);
// The trimmed text before "=", empty when the line has none.
std::string LineKey(const std::string& Line);
bool IsSectionLine(const std::string& Line);

struct TMimeAppsEntry {
    std::string Section;                  // "Default Applications", without brackets
    std::string MimeType;                 // the key
    std::string Value;                    // the text after "=", trimmed
    std::vector<std::string> DesktopIds;  // Value split at ";", empty parts left out
};
// Every key line of the list in file order; comment lines and lines before the first section
// are left out.
std::vector<TMimeAppsEntry> ParseMimeAppsList(const std::string& Text);

}  // namespace vx::base
