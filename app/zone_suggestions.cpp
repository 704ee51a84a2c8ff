#include "app/zone_suggestions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <exception>

#include "base/registry.h"
#include "cleaning/browser_profiles.h"
#include "platform/shell_folders.h"

namespace vx::app {
namespace {

QString location(vx::platform::FolderLocation where) {
    QString path = QString::fromStdString(vx::platform::locationPath(where));
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

struct FirefoxProfile {
    QString name;
    QString folder;       // the profile ("Roaming")
    QString cacheFolder;  // its cache ("Local"); empty when the profile keeps it itself
};

// The profiles profiles.ini lists, in its order.
QList<FirefoxProfile> firefoxProfiles() {
    QList<FirefoxProfile> out;
    for (const vx::cleaning::TFirefoxProfileEntry& entry :
         vx::cleaning::ReadFirefoxProfileEntries()) {
        FirefoxProfile profile;
        profile.name = entry.Name.isEmpty() ? entry.Path.chopped(1) : entry.Name;
        profile.folder = entry.Folder;
        // Firefox keeps the cache of a profile below its install's cache folder only for profiles
        // in its own folder; one elsewhere holds its cache itself.
        if (entry.IsRelative && QFileInfo(entry.CacheFolder).isDir()) profile.cacheFolder = entry.CacheFolder;
        out << profile;
    }
    return out;
}

// A cache folder the user set for a profile ("browser.cache.disk.parent_directory").
QString alternativeCacheFolder(const QString& profileFolder) {
    static const QRegularExpression pref(
        QStringLiteral(R"re(user_pref\(\s*"browser\.cache\.disk\.parent_directory"\s*,)re"
                       R"re(\s*"((?:[^"\\]|\\.)*)"\s*\))re"));
    QString found;
    for (const char* name : {"prefs.js", "user.js"}) {
        QFile file(profileFolder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch match = pref.match(text);
        if (match.hasMatch()) {
            found = match.captured(1);
            found.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
    }
    return found;
}

bool wordIsRegistered() {
    try {
        vx::base::TRegistry reg(vx::base::KEY_READ);
        reg.SetRootKey(vx::base::HKEY_CLASSES_ROOT);
        return reg.KeyExists(QStringLiteral("Word.Application\\CLSID"));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

QList<TZoneSuggestion> ZoneSuggestionCandidates() {
    QList<TZoneSuggestion> out;
    const QString cache = location(vx::platform::FolderLocation::CacheHome);
    const auto add = [&](const QString& description, const QString& folder, int image) {
        if (!folder.isEmpty()) out.append({description, folder, QStringLiteral("*"), image, true});
    };
    add(QStringLiteral("Temporäre Dateien"), location(vx::platform::FolderLocation::Temp), 26);
    if (!cache.isEmpty()) {
        add(QStringLiteral("Edge Cache"), cache + QStringLiteral("microsoft-edge/Default/Cache"),
            0);
        add(QStringLiteral("Opera Cache"), cache + QStringLiteral("opera/Cache/"), 2);
        // The Explorer cache has no counterpart.
        add(QStringLiteral("Google Chrome Cache"),
            cache + QStringLiteral("google-chrome/Default/Cache"), 31);
        // Neither has the Safari cache.
    }
    const QList<FirefoxProfile> profiles = firefoxProfiles();
    for (const FirefoxProfile& profile : profiles) {
        const QString description = QStringLiteral("Firefox Cache (Profil %1)").arg(profile.name);
        add(description + QStringLiteral(" (Roaming)"), profile.folder, 24);
        add(description + QStringLiteral(" (Local)"), profile.cacheFolder, 24);
    }
    for (const FirefoxProfile& profile : profiles)
        add(QStringLiteral("Firefox Cache altern. (Profil %1)").arg(profile.name),
            alternativeCacheFolder(profile.folder), 24);
    if (wordIsRegistered())
        out.append({QStringLiteral("Word temporäre Dateien"), QStringLiteral("/"),
                    QStringLiteral("*~$*.doc"), 28, false});
    return out;
}

}  // namespace vx::app
