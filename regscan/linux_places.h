#pragma once
// Where the checks find what Linux keeps in place of the store's registrations, and the tests they
// share: the machine's folders (below VELLUMTREX_SYSTEM_ROOT, which tests point into their
// sandbox), the user's folders, whether the machine's own folders are read at all (only with
// administrator rights), which files a package owns, which paths dpkg was told never to install,
// and where a dangling link leads.
#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vx::regscan {

// A path of the machine ("/etc/ld.so.conf.d") as the checks read it: below the system root when
// one is set.
QString SystemPath(const QString& Path);
// The path a package or dpkg names for a file the checks found (the system root taken off).
QString MachinePathOf(const QString& Found);
// The machine's own registrations are read: the scan runs with administrator rights.
bool SystemScope();

// The user's folders, as the platform resolves them for the user the program works for.
QString UserHome();
QString UserDataHome();
QString UserConfigHome();

// Whether a Debian package ships a file (its name in an info/*.list of the package database,
// also by the file's resolved path and by its place before /usr was merged).
class TPackageFiles {
public:
    explicit TPackageFiles(QString InfoFolder = QStringLiteral("/var/lib/dpkg/info"));
    bool Contains(const QString& Path);

private:
    QString folder_;
    bool read_ = false;
    std::set<std::string> files_;
};
// The package database of the machine the checks read (below the system root).
QString MachinePackageInfoFolder();

// dpkg's path-exclude and path-include filters (dpkg.cfg.d, then dpkg.cfg): a path they exclude
// was never meant to be installed, so a link to it is not broken.
class TDpkgExcludes {
public:
    TDpkgExcludes();
    bool Excluded(const QString& MachinePath) const;

private:
    std::vector<std::pair<bool, std::string>> filters_;  // include?, pattern; the last match wins
};

// For a symbolic link whose target (followed to its end) is gone: the first path on the way that
// is missing. Empty for anything else (no link, a target that is there, one that cannot be judged).
QString MissingLinkTarget(const QString& Link);

// Every symbolic link below Folder (sub-folders of the same mount, never through a link), in name
// order; Filter picks by name. Pump runs now and then so that a long walk keeps the window alive.
QStringList LinksBelow(const QString& Folder, int Depth, const std::function<bool(const QString&)>& Filter,
                       const std::function<void()>& Pump = {});

}  // namespace vx::regscan
