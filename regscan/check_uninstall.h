#pragma once
// The check of uninstall entries (0): the programs list of both views whose uninstaller is gone,
// the installer's folder list naming folders that are gone, and the cache of the programs list
// whose program is gone or that names none.
//
// The programs list also holds the packages dpkg has installed; the package manager owns them, so
// they are counted and never tested. The folder list and the cache exist only in the store. After
// the store, the leftovers of removed software are findings (check_linux.h): packages removed with
// their settings left (elevated) and the data of sandboxed apps no longer installed.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "regscan/scan_session.h"

namespace vx::regscan {

// The cache entry's record: 552 bytes, little-endian. Only the name flag (bytes 4 to 7) and the
// program path (262 UTF-16 units from byte 28, zero-terminated) are used.
struct TSlowInfoCache {
    static constexpr int Size = 552;
    uint32_t NameFlag = 0;
    QString ProgramPath;
};
// The record of a value's bytes. Every entry starts from a zeroed record: a missing or shorter
// value reads as one whose name flag is 0. False for a value longer than a record, which the
// check leaves untested.
bool ReadSlowInfoCache(const QByteArray& Data, bool Present, TSlowInfoCache& Record);

void CheckUninstallEntries(TScanSession& Session);

}  // namespace vx::regscan
