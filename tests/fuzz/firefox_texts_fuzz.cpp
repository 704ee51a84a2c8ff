// The text files of a Firefox profile that the cleaners rewrite line by line: prefs.js (the last
// visited page) and Cookies.txt. The input is both; each run works on a fresh copy.
#include <QDir>
#include <QFile>

#include <exception>

#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/firefox_cleaner.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using vx::cleaning::browsers::IBrowserCleanerHost;

// Files the cleaners hand over for wiping are simply removed: the harness tries the readers.
class TPlainHost : public IBrowserCleanerHost {
public:
    void AddLogRow(const QString&, int, int) override {}
    void ShredFileList(QStringList& Files, int64_t) override {
        for (const QString& file : Files) QFile::remove(file);
        Files.clear();
    }
    void ReportSearchFolder(const QString&) override {}
    std::exception_ptr RunWhilePumping(const std::function<void()>& Work,
                                       const std::function<void()>&) override {
        try {
            Work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    bool CancelRequested() override { return false; }
    bool ShredderCanceled() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString profile = [] {
        const QString folder = QString::fromStdString(vxfuzz::scratchFolder()) + QStringLiteral("/profile");
        QDir().mkpath(folder);
        return folder;
    }();
    vxfuzz::asFile("profile/prefs.js", data, size);
    vxfuzz::asFile("profile/Cookies.txt", data, size);
    TPlainHost host;
    for (const bool simulate : {true, false}) {
        vx::cleaning::browsers::CleanFirefoxCookies(host, profile, simulate);
        vx::cleaning::browsers::CleanFirefoxHistory(host, profile, simulate);
    }
    return 0;
}
