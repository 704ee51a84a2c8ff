#include "base/text_utils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string.h>  // explicit_bzero

namespace vx::base {
namespace {

bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

// Splits at every occurrence of Delim; see SplitToStringList for the rules.
void splitInto(const QString& Text, const QString& Delim, bool TrimParts, TStringList& List) {
    if (Text.isEmpty()) return;
    qsizetype start = 0;
    if (!Delim.isEmpty()) {
        for (qsizetype hit = Text.indexOf(Delim); hit >= 0; hit = Text.indexOf(Delim, start)) {
            const QString part = Text.mid(start, hit - start);
            List.Add(TrimParts ? TrimBlanks(part) : part);
            start = hit + Delim.size();
        }
    }
    const QString rest = Text.mid(start);
    if (!rest.isEmpty()) List.Add(TrimParts ? TrimBlanks(rest) : rest);
}

std::unique_ptr<TStringList> splitToNewList(const QString& Text, const QString& Delim,
                                            bool TrimParts) {
    auto list = std::make_unique<TStringList>();
    TStringList::UpdateScope update(*list);
    splitInto(Text, Delim, TrimParts, *list);
    return list;
}

uint32_t bitMask(int Bit) { return uint32_t(1) << (unsigned(Bit) & 31u); }

}  // namespace

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString CopyBefore(const QString& Text, const QString& Delim) {
    if (Delim.isEmpty()) return QString();
    const qsizetype pos = Text.indexOf(Delim);
    return pos < 0 ? Text : Text.left(pos);
}

QString CopyAfter(const QString& Text, const QString& Delim) {
    if (Delim.isEmpty()) return Text;
    const qsizetype pos = Text.indexOf(Delim);
    return pos < 0 ? Text : Text.mid(pos + Delim.size());
}

QString CopyAfterOrEmpty(const QString& Text, const QString& Delim) {
    if (Delim.isEmpty()) return QString();
    const qsizetype pos = Text.indexOf(Delim);
    return pos < 0 ? QString() : Text.mid(pos + Delim.size());
}

QString CopyBetween(const QString& Text, const QString& StartDelim, const QString& EndDelim) {
    if (StartDelim.isEmpty() || EndDelim.isEmpty() || !Text.contains(StartDelim) ||
        !Text.contains(EndDelim))
        return QString();
    return CopyAfter(CopyBefore(Text, EndDelim), StartDelim);
}

int FindPos(const QString& Sub, const QString& Text, int& Position) {
    Position = Sub.isEmpty() ? 0 : int(Text.indexOf(Sub) + 1);
    return Position;
}

QString RemoveChar(const QString& Text, QChar Ch) {
    QString result = Text;
    result.remove(Ch);
    return result;
}

QString RemoveChars(const QString& Text, const QString& Chars) {
    QString result;
    result.reserve(Text.size());
    for (QChar c : Text)
        if (!Chars.contains(c)) result += c;
    return result;
}

void RemoveControlChars(QString& Text) {
    static constexpr std::array<char16_t, 9> kRemoved = {1, 9, 10, 13, 14, 15, 19, 20, 21};
    Text.removeIf([](QChar c) {
        return std::find(kRemoved.begin(), kRemoved.end(), c.unicode()) != kRemoved.end();
    });
}

QString StripHtmlTags(const QString& Text) {
    QString result;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = Text.indexOf(QLatin1Char('<'), pos);
        if (open < 0) break;
        const qsizetype close = Text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) break;  // an unclosed tag stays as text
        result += QStringView(Text).mid(pos, open - pos);
        pos = close + 1;
    }
    result += QStringView(Text).mid(pos);
    return result;
}

QString TrimBlanks(const QString& Text) {
    qsizetype first = 0, last = Text.size();
    while (first < last && isTrimmed(Text[first])) ++first;
    while (last > first && isTrimmed(Text[last - 1])) --last;
    return Text.mid(first, last - first);
}

std::unique_ptr<TStringList> SplitToStringList(const QString& Text, const QString& Delim,
                                               bool TrimParts) {
    return splitToNewList(Text, Delim, TrimParts);
}

std::unique_ptr<TStringList> SplitAtChar(const QString& Text, QChar Ch) {
    return splitToNewList(Text, QString(Ch), true);
}

void SplitToList(const QString& Text, TStringList& List, const QString& Delim) {
    TStringList::UpdateScope update(List);
    List.Clear();
    splitInto(Text, Delim, true, List);
}

QStringList StringsToArray(const TStringList& Strings) { return Strings.ToQStringList(); }

bool WildcardMatchWhole(QStringView Pattern, QStringView Text) {
    // One remembered star and a single pass back to it: a mask with many stars stays linear in
    // the text for each star instead of trying every split of it.
    qsizetype p = 0, t = 0, star = -1, mark = 0;
    while (t < Text.size()) {
        if (p < Pattern.size() && Pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = t;
        } else if (p < Pattern.size() && (Pattern[p] == QLatin1Char('?') || Pattern[p] == Text[t])) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == QLatin1Char('*')) ++p;
    return p == Pattern.size();
}

bool WildcardMatch(const QString& Pattern, const QString& Text, int StartIndex) {
    if (StartIndex < 1) StartIndex = 1;
    if (Pattern.isEmpty() || Text.isEmpty() || Text.size() < StartIndex) return false;
    const QStringView rest = QStringView(Text).mid(StartIndex - 1);
    if (rest == Pattern) return true;
    return WildcardMatchWhole(TrimBlanks(Pattern), rest);
}

bool WildcardMatchText(const QString& Pattern, const QString& Text, int StartIndex) {
    return WildcardMatch(TrimBlanks(Pattern.toUpper()), TrimBlanks(Text.toUpper()), StartIndex);
}

bool TryTextToInt(const QString& Text, int32_t& Value) {
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && Text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-'))) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && (Text[i] == QLatin1Char('$') || Text[i] == QLatin1Char('x') ||
                  Text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && Text[i] == QLatin1Char('0') &&
               (Text[i + 1] == QLatin1Char('x') || Text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= n) return false;
    uint64_t value = 0;
    for (; i < n; ++i) {
        int digit = HexDigitValue(Text[i]);
        if (!hex && digit > 9) digit = -1;
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        Value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
        return true;
    }
    if (negative ? value > 2147483648ull : value > 2147483647ull) return false;
    Value = negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                     : static_cast<int32_t>(value);
    return true;
}

bool IsIntegerText(const QString& Text) {
    int32_t value = 0;
    return TryTextToInt(Text, value);
}

bool IsBitSet(int32_t Value, int Bit) { return (uint32_t(Value) & bitMask(Bit)) != 0; }

int32_t SetBit(int32_t Value, int Bit) { return int32_t(uint32_t(Value) | bitMask(Bit)); }

int32_t ClearBit(int32_t Value, int Bit) { return int32_t(uint32_t(Value) & ~bitMask(Bit)); }

int CalcPercent(int64_t Part, int64_t Total) {
    if (Part == 0 || Total == 0) return 0;
    // Exact integer ceiling: a quotient such as 7 / 100 * 100 in floating point is slightly
    // above 7 and would round up to 8.
    __int128 numerator = __int128(Part) * 100;
    __int128 denominator = Total;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    __int128 quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator > 0) ++quotient;
    if (quotient > INT_MAX) return INT_MAX;
    if (quotient < INT_MIN) return INT_MIN;
    return int(quotient);
}

void ZeroMem(void* Buffer, int64_t Count) {
    if (Buffer == nullptr || Count <= 0) return;
    explicit_bzero(Buffer, size_t(Count));
}

QString FormatByteSize(int64_t Size, bool ThousandStep, const TFormatSettings& Settings) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(Size);
    int index = 0;
    while (value >= 1024 && index < 6) {
        value /= 1024;
        ++index;
    }
    if (ThousandStep && index < 6 && value >= 1000) {
        value /= 1024;
        ++index;
    }
    QString number = QString::number(value, 'f', 2);
    number.replace(QLatin1Char('.'), Settings.DecimalSeparator);
    return number + QLatin1Char(' ') + QLatin1String(kUnits[index]);
}

QString SizeToText(int64_t Size, int Language, bool ShortUnits) {
    if (Size <= 0) return QString();
    struct Words {
        const char* separator;
        const char* longUnits[4];   // GB, MB, KB, bytes
        const char* shortUnits[4];
    };
    static const Words kWords[] = {
        {" und ", {" Gigabyte", " Megabyte", " Kilobyte", " Byte"}, {" GB", " MB", " KB", " B"}},
        {" and ", {" Gigabyte", " Megabyte", " Kilobyte", " Byte"}, {" GB", " MB", " KB", " B"}},
        {" et ", {" Gigaoctets", " Megaoctets", " Kilooctets", " Octets"},
         {" Go", " Mo", " Ko", " O"}},
    };
    const bool known = Language >= 0 && Language <= 2;
    const auto word = [&](int unit) {
        if (!known) return QString();
        return QString::fromUtf8(ShortUnits ? kWords[Language].shortUnits[unit]
                                            : kWords[Language].longUnits[unit]);
    };
    const QString separator = ShortUnits ? QStringLiteral(" ")
                                         : (known ? QString::fromUtf8(kWords[Language].separator)
                                                  : QString());
    static constexpr int64_t kSteps[] = {int64_t(1) << 30, int64_t(1) << 20, int64_t(1) << 10};
    for (int unit = 0; unit < 3; ++unit) {
        const int64_t count = Size / kSteps[unit];
        if (count > 0) {
            QString text = QString::number(count) + word(unit);
            const int64_t remainder = Size % kSteps[unit];
            if (remainder > 0) text += separator + SizeToText(remainder, Language, ShortUnits);
            return text;
        }
    }
    return QString::number(Size) + word(3);
}

}  // namespace vx::base
