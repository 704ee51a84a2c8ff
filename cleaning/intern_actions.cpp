#include "cleaning/intern_actions.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>

#include "base/text_utils.h"
#include "cleaning/browser_profiles.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::cleaning {

namespace walk = vx::platform;
using Json = nlohmann::ordered_json;

namespace {

std::string native(const QString& s) { return QFile::encodeName(s).toStdString(); }

const char* const kMoved[][2] = {
    {"user_experience_metrics.client_id", "user_experience_metrics.client_id_"},
    {"user_experience_metrics.client_id_timestamp", "user_experience_metrics.client_id_timestamp_"},
    {"user_experience_metrics.ongoing_logs", "user_experience_metrics.ongoing_logs_"},
};

// A member by its dotted path; null when a level is missing or no object.
const Json* member(const Json& doc, const std::string& path) {
    const Json* at = &doc;
    size_t from = 0;
    for (;;) {
        const size_t dot = path.find('.', from);
        const std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!at->is_object()) return nullptr;
        auto it = at->find(name);
        if (it == at->end()) return nullptr;
        at = &*it;
        if (dot == std::string::npos) return at;
        from = dot + 1;
    }
}

// Writes a member, making the objects on its path; raises when a level is something else.
void setMember(Json& doc, const std::string& path, Json value) {
    Json* at = &doc;
    size_t from = 0;
    for (;;) {
        const size_t dot = path.find('.', from);
        const std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!at->is_object()) throw std::runtime_error("kein Objekt auf dem Weg zu " + path);
        if (dot == std::string::npos) {
            (*at)[name] = std::move(value);
            return;
        }
        at = &(*at)[name];
        if (at->is_null()) *at = Json::object();
        from = dot + 1;
    }
}

void eraseMember(Json& doc, const std::string& path) {
    const size_t dot = path.rfind('.');
    Json* parent = &doc;
    if (dot != std::string::npos) {
        parent = const_cast<Json*>(member(doc, path.substr(0, dot)));
        if (!parent) return;
    }
    if (parent->is_object()) parent->erase(path.substr(dot == std::string::npos ? 0 : dot + 1));
}

// A member read as text: strings as they are, a missing member or null as "".
std::string textOf(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

bool readDocument(const QString& FileName, Json& doc) {
    // Elevated, the run reads in the user's space: a link there (or a pipe) would hand it a file
    // the user may not read, which the save then writes out as the user's own.
    walk::UniqueFd fd(walk::openNoFollow(native(FileName), O_RDONLY | O_NONBLOCK));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    try {
        doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, true, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Saved whole beside the name and renamed onto it; raises on failure.
void saveDocument(const Json& doc, const QString& FileName) {
    const std::string text = doc.dump(-1, ' ', true);
    walk::SaveOptions options;
    options.newFileToInvokingUser = true;
    if (const int error = walk::saveFile(native(FileName), text.data(), text.size(), options))
        throw std::runtime_error(FileName.toStdString() + ": " + vx::platform::errorText(error));
}

// Removes the temporary copy when it is there; raises when it stays.
void removeTemporaryCopy(const QString& FileName) {
    walk::HeldEntry held;
    if (!walk::holdEntry(native(FileName), held)) {
        if (errno == ENOENT) return;
        throw std::runtime_error(FileName.toStdString() + ": " + vx::platform::errorText(errno));
    }
    struct stat st {};
    if (::fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw std::runtime_error(FileName.toStdString() + ": " + vx::platform::errorText(errno));
    }
    if (S_ISREG(st.st_mode)) ClearReadOnly(FileName);
    if (const int error = walk::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino))
        throw std::runtime_error(FileName.toStdString() + ": " + vx::platform::errorText(error));
}

}  // namespace

int InternFunctionNumber(const QString& Line) {
    const QString line = Line.toLower();
    if (line.contains(QLatin1String("|sage_"))) return -1;
    const QString number = vx::base::CopyAfterOrEmpty(line, QStringLiteral("_"));
    bool ok = false;
    const int n = number.toInt(&ok, 10);
    return ok && number == number.trimmed() ? n : -1;
}

bool ClearReadOnly(const QString& FileName) {
    walk::UniqueFd fd(walk::openNoFollow(native(FileName), O_PATH));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & S_IWUSR) return false;
    walk::changeModeOf(fd.get(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

void SetReadOnly(const QString& FileName) {
    walk::UniqueFd fd(walk::openNoFollow(native(FileName), O_PATH));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    walk::changeModeOf(fd.get(), (st.st_mode & 07777) & ~mode_t(S_IWUSR));
}

bool ChromeHoldsProfile(const QString& UserDataFolder) {
    return BrowserLockFileHeld(UserDataFolder + QStringLiteral("/SingletonLock"));
}

bool InternAction(TMagicCleaner& Engine, const QString& Line) {
    const int number = InternFunctionNumber(Line);
    if (number < 1 || number > 8) {
        if (!Engine.OnDoInternAction) return false;
        return Engine.OnDoInternAction(Line, Engine.Report());
    }
    const QString folder = Engine.ResolveGlobalVar(QStringLiteral("%CHROME%"));
    const QString localState = folder + QStringLiteral("/Local State");
    const QString preferences = folder + QStringLiteral("/Default/Preferences");
    const QString temporary = localState + QStringLiteral(".tmp");
    const bool onPreferences = number >= 3 && number <= 6;
    const QString file = onPreferences ? preferences : localState;
    if (!QFileInfo(folder).isDir() || !QFileInfo(file).isFile()) return false;
    Json doc;
    if (!readDocument(file, doc)) return false;

    // What the function changes in the document, and whether it changes anything at all.
    bool changes = true;
    try {
        switch (number) {
        case 1:
            changes = textOf(member(doc, kMoved[0][1])).empty();
            if (changes)
                for (const auto& pair : kMoved)
                    if (const Json* plain = member(doc, pair[0])) {
                        Json value = *plain;
                        setMember(doc, pair[1], std::move(value));
                        eraseMember(doc, pair[0]);
                    }
            break;
        case 2:
            changes = !textOf(member(doc, kMoved[0][1])).empty();
            if (changes)
                for (const auto& pair : kMoved)
                    if (const Json* hidden = member(doc, pair[1])) {
                        Json value = *hidden;
                        setMember(doc, pair[0], std::move(value));
                        eraseMember(doc, pair[1]);
                    }
            break;
        case 3:
        case 4: setMember(doc, "Search.suggest_enabled", number == 4); break;
        case 5:
        case 6: setMember(doc, "alternate_error_pages.enabled", number == 6); break;
        default: setMember(doc, "user_experience_metrics.reporting_enabled", number == 8); break;
        }
    } catch (const std::exception&) {
        return false;
    }
    if (!changes) return true;
    if (Engine.Report()) {
        Engine.LogMessage(number <= 2 ? QStringLiteral("Schreibe geänderte Client_ID Daten")
                                      : QStringLiteral("Schreibe geänderte Einstellung in ") + file);
        return true;
    }
    if (ChromeHoldsProfile(folder)) {
        Engine.ReportError(QStringLiteral("Aktion Intern: Google Chrome läuft, seine Einstellungen "
                                          "bleiben unverändert ") + file);
        return false;
    }
    bool saved = false;
    try {
        saved = Engine.Writes().Perform(TWriteKind::Json, file, [&] {
            if (onPreferences) {
                saveDocument(doc, preferences);
                return true;
            }
            const bool wasReadOnly = ClearReadOnly(localState);
            removeTemporaryCopy(temporary);
            if (number == 2) {
                saveDocument(doc, localState);
                return true;
            }
            saveDocument(doc, temporary);
            if (number == 1) SetReadOnly(temporary);
            saveDocument(doc, localState);
            if (number == 1 || wasReadOnly) {
                SetReadOnly(localState);
                SetReadOnly(temporary);
            }
            return true;
        });
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved && number == 1) Engine.ReportError(QStringLiteral("Aktion INI: Client_ID ") + localState);
    return saved;
}

}  // namespace vx::cleaning
