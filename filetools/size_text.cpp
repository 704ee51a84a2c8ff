#include "filetools/size_text.h"

#include <QLocale>

namespace vx::filetools {

namespace {
constexpr int64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
}

QString FormatSizeText(int64_t Size, bool LongUnits) {
    if (Size < KiB)
        return QString::number(Size) + (LongUnits ? QStringLiteral(" Byte") : QStringLiteral(" B"));
    double value;
    const char* unit;
    if (Size < MiB) {
        value = double(Size) / KiB;
        unit = LongUnits ? "KiloByte" : "KB";
    } else if (Size < GiB) {
        value = double(Size) / MiB;
        unit = LongUnits ? "MegaByte" : "MB";
    } else {
        value = double(Size) / GiB;
        unit = LongUnits ? "GigaByte" : "GB";
    }
    return QLocale().toString(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
}

int SizeClassOf(int64_t Size) {
    if (Size >= GiB) return 90;
    if (Size >= MiB) return 49;
    if (Size >= KiB) return 31;
    return 10;
}

}  // namespace vx::filetools
