#pragma once
// How the scanner's path routines see the file system. Registry texts name files the Windows way
// ("C:\Program Files\x.exe", "%SystemRoot%\x.dll") or natively ("/usr/bin/x"); the probe turns
// either into a native path and answers whether it is there. Names are found regardless of case,
// because the routines lower- or upper-case the texts they test. A network path ("\\srv\x") is
// never looked up: a scan must not reach out to other machines.
//
// Tests replace the probe (TScopedPathProbe) with a table of paths, and may give drive C: a
// temporary folder through VELLUMTREX_DRIVE_C, which only the probe reads.
#include <QString>
#include <QStringList>

namespace vx::regscan {

class TPathProbe {
public:
    TPathProbe();
    virtual ~TPathProbe() = default;

    // The native path of a text: "X:\" through the drive map, "\" as "/"; a network path stays
    // as it is.
    QString ToNative(const QString& Text) const;
    // A file (links followed), a folder, or either.
    bool FileExists(const QString& Text);
    bool DirectoryExists(const QString& Text);
    bool PathExists(const QString& Text);
    // The system's search for a file: Name along the ";"-separated folders of SearchPath, or,
    // when SearchPath is empty, in the program's folder, the current folder, the system folder,
    // the Windows folder and the folders of PATH. DefaultExt (".exe") is tried on a name without
    // extension before the name as written, since programs here carry none. The found native
    // path, or empty.
    QString SearchPath(const QString& Name, const QString& SearchPath, const QString& DefaultExt);
    // Environment references expanded as the system does (the suite's ExpandEnvStr).
    virtual QString ExpandEnv(const QString& Text);
    // The folder of Samba's user shares, one file per share; a test points it elsewhere.
    QString UserSharesFolder = QStringLiteral("/var/lib/samba/usershares");
    // The Windows and the system folder, each with a trailing "/".
    QString WindowsDir() const { return windowsDir_; }
    QString SystemDir() const { return systemDir_; }

    // What the routines asked, for the tests that a text is rejected before any look-up.
    int FileCalls = 0;
    int DirectoryCalls = 0;
    int PathCalls = 0;
    int SearchCalls = 0;

protected:
    // 0 missing, 1 file, 2 folder, for a native path; each component found regardless of case.
    virtual int Kind(const QString& Native);
    virtual QStringList DefaultSearchFolders() const;
    // The native path as it is spelled on disk (components re-cased); empty when missing.
    QString Resolve(const QString& Native) const;

    QString windowsDir_;
    QString systemDir_;
};

// The probe the routines use: the real one unless a test put another in place.
TPathProbe& PathProbe();

class TScopedPathProbe {
public:
    explicit TScopedPathProbe(TPathProbe& Probe);
    ~TScopedPathProbe();
    TScopedPathProbe(const TScopedPathProbe&) = delete;
    TScopedPathProbe& operator=(const TScopedPathProbe&) = delete;

private:
    TPathProbe* previous_;
};

}  // namespace vx::regscan
