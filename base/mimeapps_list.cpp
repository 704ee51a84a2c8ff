#include "base/mimeapps_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/descriptor_walk.h"
#include "platform/process.h"
#include "platform/shell_folders.h"

namespace vx::base {

namespace {

std::string configHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return config && config[0] == '/'
               ? std::string(config)
               : vx::platform::locationPath(vx::platform::FolderLocation::Home) + "/.config";
}

}  // namespace

std::string UserMimeAppsListPath() { return configHome() + "/mimeapps.list"; }

std::string UserDataMimeAppsListPath() {
    return vx::platform::locationPath(vx::platform::FolderLocation::DataHome) + "/applications/mimeapps.list";
}

std::vector<std::string> DesktopEntryFolders() {
    std::vector<std::string> folders{
        vx::platform::locationPath(vx::platform::FolderLocation::DataHome) + "/applications"};
    // The user's session value, also in an elevated run (a flatpak's exports are named there).
    const std::string dirs = vx::platform::invokerSessionValue("XDG_DATA_DIRS");
    const std::string list = !dirs.empty() ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        // Relative entries are invalid in the list and are ignored, as the desktop does.
        if (!folder.empty() && folder.front() == '/') {
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            folders.push_back(folder + "/applications");
        }
        start = end + 1;
    }
    return folders;
}

std::set<std::string> DesktopIdsIn(const std::vector<std::string>& Folders) {
    namespace fs = std::filesystem;
    std::set<std::string> ids;
    for (const std::string& folder : Folders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            if (path.extension() != ".desktop") continue;
            std::error_code typeError;
            if (!it->is_regular_file(typeError)) continue;
            std::string id = path.lexically_relative(folder).generic_string();
            for (char& c : id)
                if (c == '/') c = '-';
            ids.insert(id);
        }
    }
    return ids;
}

int ReadTextFileNoFollow(const std::string& Path, std::string& Content) {
    Content.clear();
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(Path, O_RDONLY));
    if (!fd.ok()) return errno;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        Content.append(buffer, size_t(n));
    }
}

std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        const size_t end = Text.find('\n', start);
        lines.push_back(Text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string TrimmedLine(const std::string& Line) {
    const size_t a = Line.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return Line.substr(a, Line.find_last_not_of(" \t\r") - a + 1);
}

std::string LineKey(const std::string& Line) {
    const size_t eq = Line.find('=');
    return eq == std::string::npos ? std::string() : TrimmedLine(Line.substr(0, eq));
}

bool IsSectionLine(const std::string& Line) {
    const std::string t = TrimmedLine(Line);
    return !t.empty() && t.front() == '[';
}

std::vector<TMimeAppsEntry> ParseMimeAppsList(const std::string& Text) {
    std::vector<TMimeAppsEntry> entries;
    std::string section;
    bool inSection = false;
    for (const std::string& raw : SplitLines(Text)) {
        const std::string line = TrimmedLine(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            inSection = true;
            continue;
        }
        const std::string key = LineKey(line);
        if (!inSection || key.empty()) continue;
        TMimeAppsEntry entry;
        entry.Section = section;
        entry.MimeType = key;
        entry.Value = TrimmedLine(line.substr(line.find('=') + 1));
        size_t start = 0;
        while (start <= entry.Value.size()) {
            size_t end = entry.Value.find(';', start);
            if (end == std::string::npos) end = entry.Value.size();
            const std::string id = TrimmedLine(entry.Value.substr(start, end - start));
            if (!id.empty()) entry.DesktopIds.push_back(id);
            start = end + 1;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vx::base
