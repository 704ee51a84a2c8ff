#include "base/damaged_settings.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "base/enc_ini_file.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::base {

namespace {

struct Reports {
    std::mutex lock;
    std::function<void(const TDamagedSettings&)> handler;
    std::vector<TDamagedSettings> waiting;
    // A file that cannot be moved is met again by every read: it is told once per process.
    std::set<QString> toldUnmoved;
};

Reports& reports() {
    static Reports r;
    return r;
}

void report(const TDamagedSettings& damaged) {
    Reports& r = reports();
    std::function<void(const TDamagedSettings&)> handler;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (damaged.KeptAs.isEmpty() && !r.toldUnmoved.insert(damaged.FileName).second) return;
        if (!r.handler) {
            r.waiting.push_back(damaged);
        } else {
            handler = r.handler;
        }
    }
    qWarning("%s", qPrintable(DamagedSettingsText(damaged).join(QLatin1Char(' '))));
    if (handler) handler(damaged);
}

// The whole file as it stands at the name, read from the object that is then moved.
bool readHeld(const QString& fileName, QByteArray& bytes, struct stat& st) {
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(QFile::encodeName(fileName).toStdString(),
                                                          O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

}  // namespace

bool SetAsideDamagedSettingsLocked(const QString& FileName) {
    QByteArray bytes;
    struct stat st {};
    // Missing, a link or unreadable for the rights: nothing here says the contents are damaged.
    if (!readHeld(FileName, bytes, st) || !TEncIniFile::IsUnreadableAsSettings(bytes)) return true;
    TDamagedSettings damaged;
    damaged.FileName = FileName;
    const QString kept = FileName + QLatin1String(kDamagedSettingsSuffix);
    const int error = vx::platform::setAside(QFile::encodeName(FileName).toStdString(),
                                             kDamagedSettingsSuffix, st.st_dev, st.st_ino,
                                             &damaged.ReplacedOlder);
    if (error == 0)
        damaged.KeptAs = kept;
    else
        damaged.Error = QString::fromStdString(vx::platform::errorText(error));
    report(damaged);
    return error == 0;
}

void SetDamagedSettingsHandler(std::function<void(const TDamagedSettings&)> Handler) {
    Reports& r = reports();
    std::vector<TDamagedSettings> waiting;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.handler = Handler;
        if (Handler) waiting.swap(r.waiting);
    }
    for (const TDamagedSettings& damaged : waiting) Handler(damaged);
}

QStringList DamagedSettingsText(const TDamagedSettings& Report) {
    QStringList text;
    text << QStringLiteral("Die Einstellungsdatei %1 war beschädigt und konnte nicht gelesen "
                           "werden; es gelten die Standardeinstellungen.")
                .arg(QDir::toNativeSeparators(Report.FileName));
    if (!Report.KeptAs.isEmpty()) {
        text << QStringLiteral("Die beschädigte Datei wurde als %1 aufbewahrt.")
                    .arg(QDir::toNativeSeparators(Report.KeptAs));
        if (Report.ReplacedOlder)
            text << QStringLiteral("Eine ältere beschädigte Datei dieses Namens wurde dabei durch "
                                   "die neuere ersetzt.");
    } else {
        text << QStringLiteral("Die beschädigte Datei konnte nicht beiseitegelegt werden (%1); sie "
                               "bleibt unverändert und wird nicht überschrieben.")
                    .arg(Report.Error);
    }
    return text;
}

}  // namespace vx::base
