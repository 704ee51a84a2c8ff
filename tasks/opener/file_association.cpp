#include "tasks/opener/file_association.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/mimeapps_list.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/ipc.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/files.h"

namespace vx::tasks {

namespace reg = vx::platform::registry;

namespace {

const char kClass[] = "ShredderTask";
const char kClassText[] = "Vellumtrex 1-Klick Aufgabe";
const char kVerbCaption[] = "Öffne mit &Vellumtrex Jobopener";
const char kDefaultSection[] = "[Default Applications]";

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// --- the class keys ---

void SetClassesRootDefault(const std::string& subKey, const std::string& text) {
    reg::Key key;
    RaiseAssocError(reg::createKey(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_SET_VALUE, key));
    RaiseAssocError(reg::setString(key, "", text, reg::REG_SZ));
}

bool ClassesRootKeyExists(const std::string& subKey) {
    return reg::keyExists(reg::Key::root(reg::HKEY_CLASSES_ROOT), subKey);
}

bool ClassesRootValueEquals(const std::string& subKey, const std::string& text) {
    reg::Key key;
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_QUERY_VALUE, key) != 0) return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::queryValue(key, "", &type, &data) != 0) return false;
    if (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ) return false;
    return reg::stringFromData(data) == text;
}

bool GetClassesRootKeyInfo(const std::string& subKey, reg::KeyInfo& info) {
    reg::Key key;
    return reg::openKey(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_READ, key) == 0 &&
           reg::queryInfo(key, info) == 0;
}

void DeleteKeyTree(const std::string& subKey) {
    reg::deleteTree(reg::Key::root(reg::HKEY_CLASSES_ROOT), subKey);
}

void DeleteKeyIfEmpty(const std::string& subKey) {
    reg::KeyInfo info;
    if (GetClassesRootKeyInfo(subKey, info) && info.subKeys == 0 && info.values == 0)
        reg::deleteKey(reg::Key::root(reg::HKEY_CLASSES_ROOT), subKey);
}

void DeleteClassesRootDefaultValue(const std::string& subKey) {
    reg::Key key;
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_SET_VALUE, key) == 0)
        reg::deleteValue(key, "");
}

// --- the desktop's files, reached with no link followed ---

int readAll(int fd, std::string& content) {
    content.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        content.append(buffer, size_t(n));
    }
}

int readFile(const std::string& path, std::string& content) { return vx::base::ReadTextFileNoFollow(path, content); }

int writeFile(const std::string& path, const std::string& content) {
    const int made = vx::platform::makeFolders(path.substr(0, path.rfind('/')), 0755,
                                               &vx::platform::giveFdToInvokingUser);
    if (made != 0) return made;
    vx::platform::SaveOptions options;
    options.newFileMode = 0644;
    options.newFileToInvokingUser = true;
    return vx::platform::saveFile(path, content.data(), content.size(), options);
}

// Removes the file only while it holds exactly Expected. 0 when it is gone or not ours (Ours
// tells which), else the errno.
int removeIfContent(const std::string& path, const std::string& expected, bool& ours) {
    ours = false;
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(path, entry)) return errno == ENOENT ? 0 : errno;
    vx::platform::UniqueFd fd(vx::platform::openEntry(entry.folder.get(), entry.name, O_RDONLY));
    if (!fd.ok()) return errno == ENOENT ? 0 : errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    std::string content;
    if (const int error = readAll(fd.get(), content)) return error;
    if (content != expected) return 0;
    ours = true;
    const int removed = vx::platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino);
    return removed == ESTALE ? 0 : removed;
}

using vx::base::IsSectionLine;
using vx::base::LineKey;
using vx::base::SplitLines;
using vx::base::TrimmedLine;

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::string& defaultLine() {
    static const std::string line = std::string(kTaskMimeType) + "=" + kTaskDesktopId + ";";
    return line;
}

// The line of the default-applications section's header and the line after its last entry;
// false when the list has no such section.
bool findDefaultSection(const std::vector<std::string>& lines, size_t& header, size_t& end) {
    for (header = 0; header < lines.size(); ++header) {
        if (TrimmedLine(lines[header]) != kDefaultSection) continue;
        end = header + 1;
        while (end < lines.size() && !IsSectionLine(lines[end])) ++end;
        return true;
    }
    return false;
}

// The list with our default set: an existing default of the type is replaced.
std::string withDefault(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    size_t i = 0, end = 0;
    if (findDefaultSection(lines, i, end)) {
        for (size_t j = i + 1; j < end; ++j) {
            if (LineKey(lines[j]) == kTaskMimeType) {
                lines[j] = defaultLine();
                return joinLines(lines);
            }
        }
        size_t at = end;
        while (at > i + 1 && TrimmedLine(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + long(at), defaultLine());
        return joinLines(lines);
    }
    while (!lines.empty() && TrimmedLine(lines.back()).empty()) lines.pop_back();
    if (!lines.empty()) lines.push_back("");
    lines.push_back(kDefaultSection);
    lines.push_back(defaultLine());
    return joinLines(lines);
}

// The list without our default line (only while it names our entry); a section left empty goes.
std::string withoutDefault(const std::string& text, bool& changed) {
    changed = false;
    std::vector<std::string> lines = SplitLines(text);
    size_t i = 0, end = 0;
    if (findDefaultSection(lines, i, end)) {
        for (size_t j = i + 1; j < end; ++j) {
            if (LineKey(lines[j]) != kTaskMimeType) continue;
            std::string value = TrimmedLine(lines[j].substr(lines[j].find('=') + 1));
            if (value != kTaskDesktopId && value != std::string(kTaskDesktopId) + ";") continue;
            lines.erase(lines.begin() + long(j));
            --end;
            changed = true;
            break;
        }
        bool empty = true;
        for (size_t j = i + 1; j < end; ++j) empty = empty && TrimmedLine(lines[j]).empty();
        if (changed && empty) lines.erase(lines.begin() + long(i), lines.begin() + long(end));
    }
    while (!lines.empty() && TrimmedLine(lines.back()).empty()) lines.pop_back();
    return joinLines(lines);
}

// One argument of an Exec line: in double quotes with ", `, $ and \ escaped, then the string
// escape of the file (every backslash doubled), and "%" as "%%".
std::string execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else out += c;
    }
    return out;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string errnoText(int code) { return vx::platform::errorText(code); }

}  // namespace

void RaiseAssocError(int Code, bool RegistryCode) {
    if (Code == 0) return;
    std::string text = RegistryCode ? reg::errorText(Code) : errnoText(Code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    throw EAssocError("Fehler beim Anlegen der Dateizuordnung:\r\n" + std::to_string(Code) + " - " + text);
}

TAssociationFiles AssociationFiles() {
    using vx::platform::FolderLocation;
    TAssociationFiles f;
    const std::string data = vx::platform::locationPath(FolderLocation::DataHome);
    f.MimeFolder = data + "/mime";
    f.MimePackage = f.MimeFolder + "/packages/vellumtrex-shreddertask.xml";
    f.ApplicationsFolder = data + "/applications";
    f.DesktopEntry = f.ApplicationsFolder + "/" + kTaskDesktopId;
    f.MimeAppsList = vx::base::UserMimeAppsListPath();
    return f;
}

TFileAssociation::TFileAssociation(QString ProgramFile) : programFile_(std::move(ProgramFile)) {}

QString TFileAssociation::CommandText() const {
    return QLatin1Char('"') + programFile_ + QStringLiteral("\" \"%1\"");
}

std::string TFileAssociation::DesktopEntryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vellumtrex Jobopener\n"
           "Comment=" + std::string(kClassText) + "\n"
           "Exec=" + execArgument(utf8(programFile_)) + " %f\n"
           "MimeType=" + kTaskMimeType + ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string TFileAssociation::MimePackageText() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(kTaskMimeType) + "\">\n"
           "    <comment>" + kClassText + "</comment>\n"
           "    <glob pattern=\"*.qmt\"/>\n"
           "    <vx:handler xmlns:vx=\"urn:vellumtrex:jobopener\">" +
           xmlEscaped(utf8(programFile_)) + "</vx:handler>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

void TFileAssociation::RegisterFileAssociation() {
    const std::string program = utf8(programFile_);
    const std::string command = utf8(CommandText());
    const std::string cls = kClass;
    SetClassesRootDefault(".qmt", cls);
    SetClassesRootDefault(cls, kClassText);
    SetClassesRootDefault(cls + "\\DefaultIcon", program + ",0");
    SetClassesRootDefault(cls + "\\shell\\open\\command", command);
    SetClassesRootDefault(cls + "\\shell\\OpenWithJobopener", kVerbCaption);
    SetClassesRootDefault(cls + "\\shell\\OpenWithJobopener\\command", command);
    registerDesktop();
}

void TFileAssociation::registerDesktop() {
    // A desktop entry cannot carry a line break inside its Exec line.
    if (programFile_.contains(QLatin1Char('\n')) || programFile_.contains(QLatin1Char('\r')))
        RaiseAssocError(EINVAL, false);
    const TAssociationFiles files = AssociationFiles();
    RaiseAssocError(writeFile(files.MimePackage, MimePackageText()), false);
    RaiseAssocError(writeFile(files.DesktopEntry, DesktopEntryText()), false);
    std::string list;
    const int read = readFile(files.MimeAppsList, list);
    if (read != 0 && read != ENOENT) RaiseAssocError(read, false);
    RaiseAssocError(writeFile(files.MimeAppsList, withDefault(list)), false);
    QStringList problems;
    if (!refreshCaches(problems, true, true))
        throw EAssocError("Fehler beim Anlegen der Dateizuordnung:\r\n" +
                          problems.join(QStringLiteral("\r\n")).toStdString());
}

bool TFileAssociation::refreshCaches(QStringList& problems, bool mime, bool applications) {
    const TAssociationFiles files = AssociationFiles();
    bool ok = true;
    const auto run = [&](const std::vector<std::string>& argv) {
        const vx::platform::RunResult r = vx::platform::runProgram(argv, 60000);
        if (r.exitCode == 0) return;
        ok = false;
        problems << (r.started ? QStringLiteral("%1 endete mit %2: %3")
                                     .arg(QString::fromStdString(argv[0]))
                                     .arg(r.exitCode)
                                     .arg(QString::fromStdString(TrimmedLine(r.errors)))
                               : QStringLiteral("%1 ist nicht installiert.")
                                     .arg(QString::fromStdString(argv[0])));
    };
    struct stat st {};
    if (mime && ::lstat(files.MimeFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        run({"update-mime-database", files.MimeFolder});
    if (applications && ::lstat(files.ApplicationsFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        run({"update-desktop-database", files.ApplicationsFolder});
    return ok;
}

bool TFileAssociation::UnregisterFileAssociation(QStringList* Problems) {
    const std::string program = utf8(programFile_);
    const std::string command = utf8(CommandText());
    const std::string cls = kClass;
    if (ClassesRootKeyExists(cls) || ClassesRootKeyExists(".qmt")) {
        if (ClassesRootValueEquals(cls + "\\DefaultIcon", program + ",0"))
            DeleteKeyTree(cls + "\\DefaultIcon");
        if (ClassesRootValueEquals(cls + "\\shell\\open\\command", command))
            DeleteKeyTree(cls + "\\shell\\open");
        if (ClassesRootValueEquals(cls + "\\shell\\OpenWithJobopener\\command", command))
            DeleteKeyTree(cls + "\\shell\\OpenWithJobopener");
        DeleteKeyIfEmpty(cls + "\\shell");
        reg::KeyInfo info;
        if (ClassesRootValueEquals(cls, kClassText) && GetClassesRootKeyInfo(cls, info) &&
            info.subKeys == 0 && info.values < 2)
            DeleteKeyTree(cls);
        if (!ClassesRootKeyExists(cls) && ClassesRootValueEquals(".qmt", cls))
            DeleteClassesRootDefaultValue(".qmt");
        DeleteKeyIfEmpty(".qmt");
    }
    QStringList problems;
    const bool desktop = unregisterDesktop(problems);
    if (Problems) *Problems = problems;
    return desktop;
}

bool TFileAssociation::unregisterDesktop(QStringList& problems) {
    const TAssociationFiles files = AssociationFiles();
    bool ok = true;
    const auto report = [&](const std::string& path, int code) {
        if (code == 0) return;
        ok = false;
        problems << QStringLiteral("%1: %2").arg(QString::fromStdString(path),
                                                 QString::fromStdString(vx::platform::errorText(code)));
    };
    // The default goes with the entry it names, and only while that entry is this program's.
    std::string entry;
    const bool entryOurs = readFile(files.DesktopEntry, entry) == 0 && entry == DesktopEntryText();
    bool listChanged = false;
    if (entryOurs) {
        std::string list;
        const int read = readFile(files.MimeAppsList, list);
        if (read != 0 && read != ENOENT) report(files.MimeAppsList, read);
        const std::string rest = read == 0 ? withoutDefault(list, listChanged) : std::string();
        if (listChanged) {
            if (TrimmedLine(rest).empty()) {
                bool ours = false;
                report(files.MimeAppsList, removeIfContent(files.MimeAppsList, list, ours));
            } else {
                report(files.MimeAppsList, writeFile(files.MimeAppsList, rest));
            }
        }
    }
    bool entryRemoved = false, packageRemoved = false;
    report(files.DesktopEntry, removeIfContent(files.DesktopEntry, DesktopEntryText(), entryRemoved));
    report(files.MimePackage, removeIfContent(files.MimePackage, MimePackageText(), packageRemoved));
    if (entryRemoved || packageRemoved)
        ok = refreshCaches(problems, packageRemoved, entryRemoved) && ok;
    return ok;
}

}  // namespace vx::tasks
