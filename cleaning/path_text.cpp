#include "cleaning/path_text.h"

#include "base/shortcut.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>

namespace vx::cleaning {

namespace {

bool exists(const QString& path) {
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString NativePathText(const QString& Text) {
    int start = 0;
    while (start < Text.size() && Text[start].isSpace()) ++start;
    int end = int(Text.size());
    while (end > start && Text[end - 1].isSpace()) --end;
    return Text.left(start) + vx::base::WindowsPathToNative(Text.mid(start, end - start)) +
           Text.mid(end);
}

QString NativeFileLine(const QString& Line) {
    QStringList fields = Line.split(QLatin1Char('|'));
    for (qsizetype i = 1; i < fields.size(); ++i) fields[i] = NativePathText(fields[i]);
    return fields.join(QLatin1Char('|'));
}

QString ResolvePathWithoutCase(const QString& Path) {
    if (Path.isEmpty()) return {};
    if (exists(Path)) return Path;
    if (!Path.startsWith(QLatin1Char('/'))) return {};
    const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        const QString exact = current + QLatin1Char('/') + part;
        if (part == QLatin1String(".") || part == QLatin1String("..") || exists(exact)) {
            current = exact;
            continue;
        }
        QDir folder(current.isEmpty() ? QStringLiteral("/") : current);
        QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        const auto hit = std::find_if(names.begin(), names.end(), [&](const QString& name) {
            return name.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (hit == names.end()) return {};
        current += QLatin1Char('/') + *hit;
    }
    return current.isEmpty() ? QStringLiteral("/") : current;
}

}  // namespace vx::cleaning
