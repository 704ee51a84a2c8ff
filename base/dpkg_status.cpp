#include "base/dpkg_status.h"

#include <QFile>

#include <cstdlib>

namespace vx::base {

bool DpkgPackage::Installed() const {
    // "want flag status": only the last word tells whether the files are there and configured.
    const QStringList words = Status.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() == 3 && words[2] == QLatin1String("installed");
}

bool DpkgPackage::Is32Bit() const {
    return Architecture == QLatin1String("i386") || Architecture == QLatin1String("armhf");
}

QString DefaultDpkgStatusFile() {
    const char* over = std::getenv("VELLUMTREX_DPKG_STATUS");
    return over && *over ? QFile::decodeName(over) : QStringLiteral("/var/lib/dpkg/status");
}

QList<DpkgPackage> ReadDpkgStatus(const QString& fileName) {
    QList<DpkgPackage> packages;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return packages;
    DpkgPackage current;
    const auto finish = [&] {
        if (!current.Package.isEmpty()) packages << current;
        current = DpkgPackage();
    };
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r')) raw.chop(1);
        if (raw.trimmed().isEmpty()) {
            finish();
            continue;
        }
        // Continuation lines (a description's body) begin with a blank.
        if (raw.startsWith(' ') || raw.startsWith('\t')) continue;
        const int colon = raw.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray field = raw.left(colon).trimmed().toLower();
        const QString value = QString::fromUtf8(raw.mid(colon + 1).trimmed());
        if (field == "package") current.Package = value;
        else if (field == "architecture") current.Architecture = value;
        else if (field == "version") current.Version = value;
        else if (field == "status") current.Status = value;
        else if (field == "priority") current.Priority = value;
        else if (field == "homepage") current.Homepage = value;
        else if (field == "essential") current.Essential = value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    finish();
    return packages;
}

}  // namespace vx::base
