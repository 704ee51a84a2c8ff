#include "cleaning/browsers/chrome_profile.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "cleaning/browsers/browser_files.h"
#include "cleaning/browsers/chrome_list.h"
#include "platform/browser_folders.h"

namespace vx::cleaning::browsers {

namespace {

namespace pf = vx::platform;


QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// An XDG base folder as the browser reads it: the variable when it is absolute, else the default
// below HOME.
QString xdgBase(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return withoutTrailingSlash(QString::fromLocal8Bit(value));
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return withoutTrailingSlash(QString::fromLocal8Bit(home)) + QLatin1Char('/') +
           QLatin1String(fallback);
}

}  // namespace

int ReadChromeStatsVersion(const QString& LocalStateFile) {
    QFile file(LocalStateFile);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded()) return 0;
    const nlohmann::json* node = &json;
    for (const char* member : {"user_experience_metrics", "stability", "stats_version"}) {
        if (!node->is_object()) return 0;
        const auto found = node->find(member);
        if (found == node->end()) return 0;
        node = &*found;
    }
    if (!node->is_string()) return 0;
    const QString text = QString::fromStdString(node->get<std::string>());
    const int dot = text.indexOf(QLatin1Char('.'));
    bool ok = false;
    const int version = (dot < 0 ? text : text.left(dot)).toInt(&ok);
    return ok ? version : 0;
}

QString ChromeCacheRoot(const QString& BasePath) {
    const QString base = withoutTrailingSlash(QDir::cleanPath(BasePath));
    for (const pf::BrowserPlace& place : pf::browserPlaces(pf::BrowserFamily::Chromium))
        if (base == QFile::decodeName(place.data.c_str())) return QFile::decodeName(place.cache.c_str());
    const QString config = xdgBase("XDG_CONFIG_HOME", ".config");
    const QString cache = xdgBase("XDG_CACHE_HOME", ".cache");
    if (!config.isEmpty() && !cache.isEmpty() && base.startsWith(config + QLatin1Char('/')))
        return cache + base.mid(config.size());
    return base;
}

QString ChromeDefaultFolder(const QString& BasePath) {
    const QString found = ResolveInside(BasePath, QStringLiteral("Default"));
    return found.isEmpty() ? withoutTrailingSlash(BasePath) + QStringLiteral("/Default") : found;
}

bool ReadChromeProfileFolder(const QString& ProfileFolder, TChromeProfile& Profile) {
    Profile = TChromeProfile{};
    const QString profile = withoutTrailingSlash(QDir::cleanPath(ProfileFolder));
    if (!IsRealFolder(profile)) return false;
    const int slash = profile.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return false;
    const QString base = profile.left(slash);
    Profile.BasePath = base;
    Profile.ProfilePath = profile;
    Profile.NewHandling = ReadChromeStatsVersion(base + QStringLiteral("/Local State")) > 6;
    const QString cacheRoot = ChromeCacheRoot(base);
    const QString profileName = profile.mid(slash + 1);
    const QString cachePath = ResolveInside(cacheRoot, profileName + QStringLiteral("/Cache"));
    if (IsRealFolder(cachePath)) Profile.CachePath = cachePath;
    const QString codeCache = ResolveInside(cacheRoot, profileName + QStringLiteral("/Code Cache"));
    if (IsRealFolder(codeCache)) Profile.CodeCachePath = codeCache;
    return true;
}

bool ReadChromeProfile(const QString& BasePath, TChromeProfile& Profile) {
    Profile = TChromeProfile{};
    const QString base = withoutTrailingSlash(BasePath);
    if (!IsRealFolder(base)) return false;
    if (ReadChromeProfileFolder(ChromeDefaultFolder(base), Profile)) return true;
    // A user-data folder without its profile yet: nothing below it to clean but its own files.
    Profile.BasePath = base;
    Profile.ProfilePath = ChromeDefaultFolder(base);
    Profile.NewHandling = ReadChromeStatsVersion(base + QStringLiteral("/Local State")) > 6;
    return true;
}

QList<TChromeProfile> DetectGoogleChrome() {
    QList<TChromeProfile> found;
    for (const QString& base : ChromeUserDataFolders()) {
        TChromeProfile profile;
        if (!ReadChromeProfile(base, profile) || profile.CachePath.isEmpty()) continue;
        found.append(profile);
    }
    return found;
}

QStringList ChromeUserDataFolders() {
    QStringList found;
    for (const pf::BrowserPlace& place : pf::browserPlaces(pf::BrowserFamily::Chromium)) {
        const QString base = QFile::decodeName(place.data.c_str());
        if (IsRealFolder(base)) found << base;
    }
    return found;
}

QStringList ChromeProfileFolders(const QString& BasePath) {
    const QString base = withoutTrailingSlash(BasePath);
    QStringList names{QStringLiteral("Default")};
    QFile localState(base + QStringLiteral("/Local State"));
    if (localState.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = localState.readAll();
        const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        const auto profile = json.is_object() ? json.find("profile") : json.end();
        if (profile != json.end() && profile->is_object()) {
            const auto cache = profile->find("info_cache");
            if (cache != profile->end() && cache->is_object())
                for (const auto& item : cache->items()) names << QString::fromStdString(item.key());
        }
    }
    QStringList found;
    for (const QString& name : names) {
        // A profile is a folder of its own right below the user-data folder, nothing else.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
            name == QLatin1String(".."))
            continue;
        const QString folder = name == QLatin1String("Default") ? ChromeDefaultFolder(base) : base + QLatin1Char('/') + name;
        if (IsRealFolder(folder) && !found.contains(folder)) found << folder;
    }
    return found;
}

}  // namespace vx::cleaning::browsers
