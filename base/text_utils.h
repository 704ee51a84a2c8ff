#pragma once
// The text, bit, percentage and byte-size helpers every desktop program uses. Positions are
// 1-based character positions (0: not found), as the callers count them.
#include "base/format_settings.h"
#include "base/string_list.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>

namespace vx::base {

// --- cutting ---
// Before the first Delim; all of Text when Delim does not occur; empty for an empty Delim.
QString CopyBefore(const QString& Text, const QString& Delim);
// After the first Delim; all of Text when Delim does not occur or is empty.
QString CopyAfter(const QString& Text, const QString& Delim);
// After the first Delim; empty when Delim does not occur (an empty Delim never occurs).
QString CopyAfterOrEmpty(const QString& Text, const QString& Delim);
// Empty unless both delimiters occur; else CopyAfter(CopyBefore(Text, EndDelim), StartDelim).
QString CopyBetween(const QString& Text, const QString& StartDelim, const QString& EndDelim);
// Position of the first Sub in Text (0 when absent or Sub is empty), also stored in Position.
int FindPos(const QString& Sub, const QString& Text, int& Position);

// --- removing characters ---
QString RemoveChar(const QString& Text, QChar Ch);
QString RemoveChars(const QString& Text, const QString& Chars);
// Removes, in place, the characters 1, 9, 10, 13, 14, 15, 19, 20 and 21.
void RemoveControlChars(QString& Text);
// Drops every run from "<" to the first ">" after it. A "<" that no ">" follows, and the text
// behind it, are kept.
QString StripHtmlTags(const QString& Text);

// --- splitting ---
// Parts between the delimiters; empty middle parts are kept, the part after the last delimiter
// only when it is not empty before trimming; an empty text gives no parts. Trimming removes
// surrounding blanks and control characters.
std::unique_ptr<TStringList> SplitToStringList(const QString& Text, const QString& Delim,
                                               bool TrimParts);
std::unique_ptr<TStringList> SplitAtChar(const QString& Text, QChar Ch);  // parts trimmed
// Clears List, then adds the trimmed parts (List keeps its own sorting rules).
void SplitToList(const QString& Text, TStringList& List, const QString& Delim);
QStringList StringsToArray(const TStringList& Strings);

// Blanks and control characters (all characters up to U+0020) removed from both ends.
QString TrimBlanks(const QString& Text);

// --- matching and conversion ---
// Whether all of Text matches all of Pattern ("*" any run, "?" one character), case-sensitive,
// nothing trimmed.
bool WildcardMatchWhole(QStringView Pattern, QStringView Text);
// Whether Text from position StartIndex matches Pattern ("*" any run, "?" one character);
// case-sensitive; the pattern is trimmed, the text is not.
bool WildcardMatch(const QString& Pattern, const QString& Text, int StartIndex);
// The same after upper-casing and trimming both texts.
bool WildcardMatchText(const QString& Pattern, const QString& Text, int StartIndex);
// Whether Text is a 32-bit integer: optional leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "0x" or "x" (hexadecimal up to 32 bits, wrapping
// into the negative range as the standard conversion does).
bool IsIntegerText(const QString& Text);
// The value IsIntegerText accepts; false for anything else.
bool TryTextToInt(const QString& Text, int32_t& Value);
// 0..15 for an ASCII hexadecimal digit of either case, else -1.
int HexDigitValue(QChar c);

// --- bits, percentages, memory (Bit taken modulo 32) ---
bool IsBitSet(int32_t Value, int Bit);
int32_t SetBit(int32_t Value, int Bit);
int32_t ClearBit(int32_t Value, int Bit);
// 0 when Part or Total is 0; else Part / Total * 100 rounded up, computed exactly.
int CalcPercent(int64_t Part, int64_t Total);
// Zero-fills Count bytes (nothing for 0 or less); not optimised away.
void ZeroMem(void* Buffer, int64_t Count);

// --- byte sizes ---
// Two decimals in the settings' number format, a blank and the unit: "1,00 KB".
QString FormatByteSize(int64_t Size, bool ThousandStep,
                       const TFormatSettings& Settings = DefaultFormatSettings());
// Language 0 German, 1 English, 2 French: "1 Gigabyte und 5 Megabyte und 3 Byte" or, with
// ShortUnits, "1 GB 5 MB 3 B"; empty for 0 or less.
QString SizeToText(int64_t Size, int Language, bool ShortUnits);

}  // namespace vx::base
