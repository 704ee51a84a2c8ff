#include "shell/ext/file_manager_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ipc.h"
#include "platform/shell_folders.h"
#include "shell/ext/shred_shl_ext.h"
#include "platform/files.h"

namespace vx::shell {
namespace {

constexpr const char* kMark = "X-Vellumtrex-Rirozere";

std::string dataHome() { return platform::locationPath(platform::FolderLocation::DataHome); }

std::string captionOf(int id) {
    std::string text = LoadResString(id);
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

const char* iconOf(int bitmap) {
    switch (bitmap) {
        case IDB_PARENT: return "security-high";
        case IDB_DELETE: return "edit-delete";
        case IDB_MOVE: return "go-next";
        default: return nullptr;
    }
}

// Makes the folder and its missing parents; the ones made for an elevated caller go back to the
// user whose data folder this is.
bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const auto slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    platform::giveToInvokingUser(folder);
    return true;
}

// Replaces the file at once with the complete new content (never a half-written action).
bool writeFileAtomically(const std::string& path, const std::string& content, mode_t mode,
                         std::string* error) {
    const auto slash = path.rfind('/');
    if (!makeFolders(path.substr(0, slash))) {
        if (error) *error = path.substr(0, slash) + ": " + vx::platform::errorText(errno);
        return false;
    }
    const std::string temp = path.substr(0, slash + 1) + ".vxs-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    if (ok) {
        size_t done = 0;
        while (ok && done < content.size()) {
            ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        ok = ::fchmod(fd, mode) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (error) *error = path + ": " + vx::platform::errorText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    platform::giveToInvokingUser(path);
    return true;
}

bool carriesMark(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find(kMark) != std::string::npos;
}

// The host in single quotes for a POSIX shell.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Dolphin quotes each path of %F itself. Nemo pastes its paths into the line unquoted and splits
// the result like a shell, so a name with a blank, quote or backslash would reach the host as
// other names; its URIs carry every such character percent-encoded, and in double quotes none of
// the characters a URI leaves plain is special to that split.
std::string execLine(const std::string& host, uint32_t offset, bool uris) {
    return "Exec=" + DesktopExecArgument(host) + " --verb " + std::to_string(offset) +
           (uris ? " --uris -- %U\n" : " -- %F\n");
}

std::string dolphinMenu(const std::string& host) {
    std::string text = "[Desktop Entry]\nType=Service\nMimeType=all/all;\n"
                       "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                       // Only local files: for others %F would hand over a downloaded copy, and
                       // wiping it would leave the original where it was.
                       "X-KDE-Protocols=file\n";
    text += "Actions=delete;deleteAdmin;_SEPARATOR_;move;moveAdmin;\n";
    text += std::string("X-KDE-Submenu=") + kMenuTitle + "\n";
    text += std::string("Icon=") + iconOf(IDB_PARENT) + "\n";
    text += std::string(kMark) + "=true\n";
    const char* names[] = {"delete", "deleteAdmin", nullptr, "move", "moveAdmin"};
    for (const MenuCommand& c : MenuCommands()) {
        text += std::string("\n[Desktop Action ") + names[c.offset] + "]\n";
        text += "Name=" + captionOf(c.captionId) + "\n";
        if (const char* icon = iconOf(c.bitmap)) text += std::string("Icon=") + icon + "\n";
        text += execLine(host, c.offset, false);
    }
    return text;
}

std::string nautilusScript(const std::string& host, uint32_t offset) {
    // Nautilus hands local names relative to the folder it runs the script in; the host makes
    // them absolute against its working folder.
    return "#!/bin/sh\n# " + std::string(kMark) + "\nexec " + shellQuoted(host) + " --verb " +
           std::to_string(offset) + " -- \"$@\"\n";
}

std::string nemoAction(const std::string& host, const MenuCommand& c) {
    std::string text = "[Nemo Action]\n";
    text += std::string("Name=") + kMenuTitle + ": " + captionOf(c.captionId) + "\n";
    text += "Comment=" + LoadResString(IDS_HELP) + "\n";
    text += execLine(host, c.offset, true);
    text += "Quote=double\n";
    if (const char* icon = iconOf(c.bitmap)) text += std::string("Icon-Name=") + icon + "\n";
    // Newer Nemo offers the action for local files only; the host refuses other URIs anyway.
    text += "Selection=notnone\nExtensions=any;\nUriScheme=file\n";
    text += std::string(kMark) + "=true\n";
    return text;
}

}  // namespace

std::vector<std::string> ActionFileSet::all() const {
    std::vector<std::string> files{dolphinServiceMenu};
    files.insert(files.end(), nautilusScripts.begin(), nautilusScripts.end());
    files.insert(files.end(), nemoActions.begin(), nemoActions.end());
    return files;
}

ActionFileSet ActionFiles() {
    ActionFileSet set;
    const std::string data = dataHome();
    if (data.empty()) return set;
    set.dolphinServiceMenu = data + "/kio/servicemenus/vellumtrex-rirozere.desktop";
    set.nautilusFolder = data + "/nautilus/scripts/" + kMenuTitle;
    for (const MenuCommand& c : MenuCommands()) {
        set.nautilusScripts.push_back(set.nautilusFolder + "/" + captionOf(c.captionId));
        set.nemoActions.push_back(data + "/nemo/actions/vellumtrex-rirozere-" +
                                  std::to_string(c.offset) + ".nemo_action");
    }
    return set;
}

std::string DesktopExecArgument(const std::string& argument) {
    static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    if (argument.find_first_of(reserved) == std::string::npos && !argument.empty()) {
        out = argument;
    } else {
        out = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            out += c;
        }
        out += "\"";
    }
    // The line is a string value of a key file (backslash escapes) holding field codes (%).
    std::string escaped;
    for (char c : out) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '%') escaped += "%%";
        else escaped += c;
    }
    return escaped;
}

bool InstallFileManagerActions(const std::string& hostProgram, std::string* error) {
    if (hostProgram.find_first_of("\r\n") != std::string::npos) {
        if (error) *error = "host path holds a line break";
        return false;
    }
    const ActionFileSet set = ActionFiles();
    if (set.dolphinServiceMenu.empty()) {
        if (error) *error = "no data folder";
        return false;
    }
    // Dolphin runs a service menu of the user's folder only when it may be executed.
    if (!writeFileAtomically(set.dolphinServiceMenu, dolphinMenu(hostProgram), 0755, error))
        return false;
    size_t i = 0;
    for (const MenuCommand& c : MenuCommands()) {
        if (!writeFileAtomically(set.nautilusScripts[i], nautilusScript(hostProgram, c.offset),
                                 0755, error) ||
            !writeFileAtomically(set.nemoActions[i], nemoAction(hostProgram, c), 0644, error))
            return false;
        ++i;
    }
    return true;
}

bool RemoveFileManagerActions() {
    const ActionFileSet set = ActionFiles();
    bool ok = true;
    for (const std::string& file : set.all()) {
        if (file.empty() || !carriesMark(file)) continue;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) ok = false;
    }
    if (!set.nautilusFolder.empty()) ::rmdir(set.nautilusFolder.c_str());  // only when empty
    return ok;
}

}  // namespace vx::shell
