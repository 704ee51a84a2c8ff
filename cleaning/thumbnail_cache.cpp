#include "cleaning/thumbnail_cache.h"

#include <initializer_list>

#include "base/registry.h"

namespace vx::cleaning {

namespace {

using vx::base::TRegistry;

struct TThumbnailKey {
    vx::base::HKEY Root;
    const char* Key;
    std::initializer_list<const char*> Values;
    // The key the state is read from is made when missing: no store here starts with it, and
    // without it the switch could store nothing at all.
    bool Create = false;
};

const char* const kAdvancedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

const TThumbnailKey kKeys[] = {
    {vx::base::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
     {"NoThumbnailCache", "DisableThumbnailCache"}},
    {vx::base::HKEY_CURRENT_USER, "Software\\Policies\\Microsoft\\Windows\\Explorer",
     {"DisableThumbsDBOnNetworkFolders"}},
    {vx::base::HKEY_CURRENT_USER, kAdvancedKey, {"DisableThumbnailCache", "NoThumbnailCache"}, true},
    {vx::base::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
     {"DisableThumbnailCache", "NoThumbnailCache"}},
};

}  // namespace

void SetThumbnailCacheBlocked(bool Block, bool IsAdmin) {
    for (const TThumbnailKey& key : kKeys) {
        if (key.Root == vx::base::HKEY_LOCAL_MACHINE && !IsAdmin) continue;
        TRegistry reg(vx::base::KEY_ALL_ACCESS | vx::base::KEY_WOW64_64KEY);
        reg.SetRootKey(key.Root);
        const QString path = QString::fromLatin1(key.Key);
        if (!reg.OpenKey(path, key.Create)) {
            // A key that is there but refuses the change must not pass for a switch that worked.
            if (key.Create || reg.KeyExists(path))
                throw vx::base::ERegistryException(QStringLiteral("Failed to open key '%1' for writing").arg(path));
            continue;
        }
        for (const char* value : key.Values) reg.WriteInteger(QString::fromLatin1(value), Block ? 1 : 0);
        reg.CloseKey();
    }
}

bool ThumbnailCacheBlocked() {
    TRegistry reg(vx::base::KEY_READ | vx::base::KEY_WOW64_64KEY);
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    const QString name = QStringLiteral("DisableThumbnailCache");
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kAdvancedKey)) || !reg.ValueExists(name)) return false;
    try {
        return reg.ReadInteger(name) != 0;
    } catch (const vx::base::ERegistryException&) {
        return false;
    }
}

}  // namespace vx::cleaning
