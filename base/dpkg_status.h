#pragma once
// The package manager's record of what is installed: the dpkg status file, one paragraph of
// "Field: value" lines per package and architecture.
#include <QList>
#include <QString>

namespace vx::base {

struct DpkgPackage {
    QString Package;
    QString Architecture;
    QString Version;
    QString Status;    // "install ok installed", "deinstall ok config-files", ...
    QString Priority;  // required, important, standard, optional, extra
    QString Homepage;
    bool Essential = false;

    // Unpacked and configured: what the package manager counts as installed.
    bool Installed() const;
    // Architectures of the 32-bit list.
    bool Is32Bit() const;
};

// $VELLUMTREX_DPKG_STATUS when set, else /var/lib/dpkg/status.
QString DefaultDpkgStatusFile();

// Every paragraph of the file that names a package; an unreadable file gives none.
QList<DpkgPackage> ReadDpkgStatus(const QString& fileName);

}  // namespace vx::base
