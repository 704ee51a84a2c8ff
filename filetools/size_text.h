#pragma once
// Sizes as the pages show them ("1,00 KiloByte") and the bar class of the duplicate finder's
// "Platzbedarf" column that follows from the same ranges.
#include <QString>
#include <cstdint>

namespace vx::filetools {

// Below 1024 (negative sizes too) the integer and "B"/"Byte"; above, the size in KB/MB/GB with two
// decimals and thousands separators of the user's locale (QLocale's default).
QString FormatSizeText(int64_t Size, bool LongUnits);

// 90 gigabyte range, 49 megabyte, 31 kilobyte, 10 byte range.
int SizeClassOf(int64_t Size);

}  // namespace vx::filetools
