#include "base/enc_ini_file.h"

#include <QDebug>
#include <QFile>
#include <cstring>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/code_pages.h"
#include "base/date_time.h"
#include "base/in_out_error.h"
#include "base/text_utils.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::base {

namespace {

QChar asciiLower(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

QString asciiFolded(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) c = asciiLower(c);
    return folded;
}

bool isBlankOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A number as the class library reads one (decimal, "$" or "0x" hexadecimal), or nothing.
std::optional<int> parseInteger(const QString& text) {
    int32_t value = 0;
    if (!TryTextToInt(text, value)) return std::nullopt;
    return value;
}

// Lines end at CR LF or at a lone LF; a last line without an end counts.
QStringList splitFileLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            lines.append(text.mid(start));
            break;
        }
        qsizetype lineEnd = end;
        if (lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r')) --lineEnd;
        lines.append(text.mid(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

EInOutError ioError(const QString& what, const QString& fileName, const QString& reason) {
    return EInOutError(QStringLiteral("%1 %2: %3").arg(what, fileName, reason).toStdString());
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool startsWithByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith(kUtf8Bom) || bytes.startsWith(QByteArrayView("\xFF\xFE", 2)) ||
           bytes.startsWith(QByteArrayView("\xFE\xFF", 2));
}

// Valid UTF-8 holding at least one multi-byte sequence (pure ASCII reads the same either way).
bool isMultiByteUtf8(const QByteArray& bytes) {
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }))
        return false;
    // Invalid sequences (stray bytes, overlong forms, surrogates, a cut-off end) decode to
    // replacement characters and so never encode back to the same bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// How the bytes of a file without a line transform are taken:
//  - a byte-order mark decides (UTF-8; UTF-16 as other programs may save a settings file);
//  - without one the file is Windows-1252, as the suite and earlier versions write it, unless
//    the bytes are valid UTF-8 with multi-byte sequences: that is a file saved in UTF-8 by an
//    editor or another program (or by an earlier version for characters outside Windows-1252).
//    Windows-1252 text of that shape needs each character from "Â" to "ô" to be followed by
//    symbols from the range 0x80-0xBF ("Â°", "Ã¤") and no other high character anywhere in the
//    file; ordinary text never has that, and encodePlainText below never writes it unmarked, so
//    what the suite writes always reads back as it was written.
QString decodePlainText(const QByteArray& bytes) {
    if (startsWithByteOrderMark(bytes)) return TStringList::decodeText(bytes, TextEncoding::Auto);
    if (isMultiByteUtf8(bytes)) return QString::fromUtf8(bytes);
    return fromAnsi(bytes);
}

// Windows-1252 whenever that gives back the same text on reading (what other readers of these
// files expect); otherwise UTF-8 with a byte-order mark, so that nothing is guessed.
QByteArray encodePlainText(const QString& text) {
    if (canEncodeCodePage(CodePage::Ansi1252, text)) {
        QByteArray bytes = toAnsi(text);
        if (decodePlainText(bytes) == text) return bytes;
    }
    return kUtf8Bom + text.toUtf8();
}

// Lines that cannot be settings: a character below 32 other than a tab or the end mark 26 (what a
// binary file, a file of zeros left by a crash or a cipher that does not decode give), or text
// that has lines but not one section, whose every line would be dropped. A file cut off in the
// middle of a line, a hand-edited file or an empty one still reads.
bool linesUnreadableAsSettings(const QStringList& lines) {
    bool anySection = false;
    bool anyEntry = false;
    for (const QString& line : lines) {
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if (u < 32 && u != u'\t' && u != u'\r' && u != 26) return true;
        }
        QString text = line.trimmed();
        while (text.endsWith(QChar(26))) text.chop(1);
        if (text.isEmpty()) continue;
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            anySection = true;
        else if (!text.startsWith(QLatin1Char(';')) && !text.startsWith(QLatin1Char('#')))
            anyEntry = true;
    }
    return anyEntry && !anySection;
}

}  // namespace

bool TEncIniFile::IsUnreadableAsSettings(const QByteArray& Bytes) {
    return linesUnreadableAsSettings(splitFileLines(decodePlainText(Bytes)));
}

bool SameSectionName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a.at(i)) != asciiLower(b.at(i))) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TSectionList

int TSectionList::IndexOf(const QString& S) const {
    const int count = Count();
    if (count == 0) return -1;
    if (FPrevIndex < 0 || FPrevIndex >= count) FPrevIndex = 0;
    for (int step = 0; step < count; ++step) {
        const int i = (FPrevIndex + step) % count;
        if (SameSectionName(Strings(i), S)) {
            FPrevIndex = i;
            return i;
        }
    }
    return -1;
}

TStringList* TSectionList::GetSectionItems(int index) const {
    return static_cast<TStringList*>(Objects(index));
}

bool TSectionList::EraseDuplicates(const TEraseSectionCallback& callBackProc) {
    if (Count() <= 1) return false;
    // Equal names (by the section rule) next to each other, in file order among themselves.
    struct Name {
        QString folded;
        int position;
    };
    std::vector<Name> sorted;
    for (int i = 0; i < Count(); ++i) sorted.push_back({asciiFolded(Strings(i)), i});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Name& a, const Name& b) { return a.folded < b.folded; });

    std::vector<bool> erase(size_t(Count()), false);
    bool removed = false;
    int kept = sorted.front().position;
    for (size_t i = 1; i < sorted.size(); ++i) {
        const int current = sorted[i].position;
        if (!SameSectionName(Strings(current), Strings(kept))) {
            kept = current;
            continue;
        }
        int earlier = std::min(kept, current);
        int later = std::max(kept, current);
        int loser = later;
        if (callBackProc &&
            !callBackProc(Strings(current), *GetSectionItems(earlier), *GetSectionItems(later)))
            loser = earlier;
        kept = loser == earlier ? later : earlier;
        GetSectionItems(loser)->Clear();
        erase[size_t(loser)] = true;
        removed = true;
    }
    for (int i = Count() - 1; i >= 0; --i) {
        if (!erase[size_t(i)]) continue;
        delete GetSectionItems(i);
        Delete(i);
    }
    FPrevIndex = 0;
    return removed;
}

// ---------------------------------------------------------------------------------------------
// TEncIniFile

TEncIniFile::TEncIniFile(const QString& FileName) { SetFileName(FileName); }

TEncIniFile::~TEncIniFile() {
    try {
        FlushFile();
    } catch (const std::exception& error) {
        qWarning("Changes to %s were not saved: %s", qPrintable(FFileName), error.what());
    }
    freeSections();
}

void TEncIniFile::freeSections() {
    for (int i = 0; i < FSectionList.Count(); ++i) delete FSectionList.GetSectionItems(i);
    FSectionList.Clear();
    FSectionList.FPrevIndex = 0;
    FPrevSectionIndex = 0;
}

void TEncIniFile::SetFileName(const QString& FileName) {
    FlushFile();
    freeSections();
    FFileName = FileName;
    FLoadedUnreadable = false;
    if (!FileName.isEmpty()) AppendFromFile(FileName);
    FHasChanged = false;
}

int TEncIniFile::FindSectionKey(const QString& aSection, const QString& aKey, bool create,
                                TStringList** entries) {
    *entries = nullptr;
    const int count = FSectionList.Count();
    int found = -1;
    if (count > 0) {
        if (FPrevSectionIndex < 0 || FPrevSectionIndex >= count) FPrevSectionIndex = 0;
        for (int step = 0; step < count; ++step) {
            const int i = (FPrevSectionIndex + step) % count;
            if (SameSectionName(FSectionList.Strings(i), aSection)) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        if (create) {
            auto* items = new TStringList;
            FSectionList.AddObject(aSection, items);
            FPrevSectionIndex = FSectionList.Count() - 1;
            *entries = items;
        }
        return -1;
    }
    FPrevSectionIndex = found;
    *entries = FSectionList.GetSectionItems(found);
    return (*entries)->IndexOfName(aKey);
}

QString TEncIniFile::ReadString(const QString& aSection, const QString& aKey,
                                const QString& aDefault) {
    TStringList* entries = nullptr;
    const int index = FindSectionKey(aSection, aKey, false, &entries);
    return index >= 0 ? entries->ValueFromIndex(index) : aDefault;
}

void TEncIniFile::WriteString(const QString& aSection, const QString& aKey,
                              const QString& aValue) {
    if (aKey.isEmpty()) {
        if (aSection.isEmpty() && aValue.isEmpty())
            FlushFile();
        else
            EraseSection(aSection);
        return;
    }
    const QString line = aKey + QLatin1Char('=') + aValue;
    TStringList* entries = nullptr;
    const int index = FindSectionKey(aSection, aKey, true, &entries);
    if (index < 0) {
        entries->Add(line);
        FHasChanged = true;
    } else if (entries->Strings(index) != line) {
        entries->SetStrings(index, line);
        FHasChanged = true;
    }
}

int TEncIniFile::ReadInteger(const QString& aSection, const QString& aKey, int aDefault) {
    const QString text = ReadString(aSection, aKey, QString());
    if (text.isEmpty()) return aDefault;
    // "0x" is read as hexadecimal by itself; the rest is limited as the settings files always were.
    if (text.size() >= 2 && text.at(0) == QLatin1Char('0') &&
        asciiLower(text.at(1)) == QLatin1Char('x'))
        return parseInteger(QLatin1Char('$') + text.mid(2, 255)).value_or(aDefault);
    return parseInteger(text).value_or(aDefault);
}

void TEncIniFile::WriteInteger(const QString& aSection, const QString& aKey, int aValue) {
    WriteString(aSection, aKey, QString::number(aValue));
}

bool TEncIniFile::ReadBool(const QString& aSection, const QString& aKey, bool aDefault) {
    const QString word = asciiFolded(ReadString(aSection, aKey, QString()));
    if (word == QLatin1String("true")) return true;
    if (word == QLatin1String("false")) return false;
    return ReadInteger(aSection, aKey, aDefault ? 1 : 0) != 0;
}

void TEncIniFile::WriteBool(const QString& aSection, const QString& aKey, bool aValue) {
    WriteString(aSection, aKey, aValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TEncIniFile::ReadSection(const QString& aSection, TStringList& aStrings) {
    const int index = FSectionList.IndexOf(aSection);
    if (index < 0) return;
    const TStringList* entries = FSectionList.GetSectionItems(index);
    for (int i = 0; i < entries->Count(); ++i) aStrings.Add(entries->Names(i));
}

void TEncIniFile::ReadSections(TStringList& aStrings) {
    aStrings.BeginUpdate();
    aStrings.Clear();
    for (int i = 0; i < FSectionList.Count(); ++i) aStrings.Add(FSectionList.Strings(i));
    aStrings.EndUpdate();
}

void TEncIniFile::ReadSectionValues(const QString& aSection, TStringList& aStrings) {
    const int index = FSectionList.IndexOf(aSection);
    if (index < 0) return;
    const TStringList* entries = FSectionList.GetSectionItems(index);
    for (int i = 0; i < entries->Count(); ++i) aStrings.Add(entries->Strings(i));
}

void TEncIniFile::EraseSection(const QString& aSection) {
    const int index = FSectionList.IndexOf(aSection);
    if (index < 0) return;
    delete FSectionList.GetSectionItems(index);
    FSectionList.Delete(index);
    FSectionList.FPrevIndex = 0;
    FHasChanged = true;
    if (FPrevSectionIndex >= FSectionList.Count()) FPrevSectionIndex = 0;
}

void TEncIniFile::DeleteKey(const QString& aSection, const QString& aKey) {
    TStringList* entries = nullptr;
    const int index = FindSectionKey(aSection, aKey, true, &entries);
    if (index < 0) return;
    entries->Delete(index);
    FHasChanged = true;
}

void TEncIniFile::ReadAll(TStringList& aStrings) {
    for (int i = 0; i < FSectionList.Count(); ++i) {
        const TStringList* entries = FSectionList.GetSectionItems(i);
        if (entries->Count() == 0) continue;
        aStrings.Add(QLatin1Char('[') + FSectionList.Strings(i) + QLatin1Char(']'));
        for (int j = 0; j < entries->Count(); ++j) aStrings.Add(entries->Strings(j));
        aStrings.Add(QString());
    }
}

void TEncIniFile::FlushFile() {
    if (!FHasChanged) return;
    if (!FFileName.isEmpty()) {
        QString text;
        auto addLine = [&](const QString& line) {
            const QString stored = FEnDecryptFunction ? FEnDecryptFunction(line, true) : line;
            // A line break inside a line would read back as lines of their own (even sections).
            if (stored.contains(QLatin1Char('\n')))
                throw ioError(QStringLiteral("Nicht schreibbar:"), FFileName,
                              QStringLiteral("eine Zeile enthält einen Zeilenumbruch"));
            text += stored;
            text += QStringLiteral("\r\n");
        };
        for (int i = 0; i < FSectionList.Count(); ++i) {
            const TStringList* entries = FSectionList.GetSectionItems(i);
            if (entries->Count() == 0) continue;
            addLine(QLatin1Char('[') + FSectionList.Strings(i) + QLatin1Char(']'));
            for (int j = 0; j < entries->Count(); ++j) addLine(entries->Strings(j));
            text += QStringLiteral("\r\n");
        }
        QByteArray bytes;
        if (FEnDecryptFunction) {
            // Enciphered lines are bytes in Windows-1252, never guessed on reading: a transform
            // whose output that code page cannot hold would leave a file it cannot decipher.
            if (!canEncodeCodePage(CodePage::Ansi1252, text))
                throw ioError(
                    QStringLiteral("Nicht schreibbar:"), FFileName,
                    QStringLiteral("die Umwandlung ergab Zeichen außerhalb von Windows-1252"));
            bytes = toAnsi(text);
        } else {
            bytes = encodePlainText(text);
        }
        // The old file stays whole until the new one is complete on the disk.
        if (const int error = vx::platform::saveFile(QFile::encodeName(FFileName).toStdString(),
                                                     bytes.constData(), static_cast<size_t>(bytes.size()));
            error != 0)
            throw ioError(QStringLiteral("Nicht schreibbar:"), FFileName,
                          QString::fromStdString(vx::platform::errorText(error)));
    }
    FHasChanged = false;
}

void TEncIniFile::applyLoadFilters(QString& line) const {
    if (FFlagDropWhiteSpace) {
        qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) {
            while (eq > 0 && isBlankOrTab(line.at(eq - 1))) {
                line.remove(eq - 1, 1);
                --eq;
            }
            if (eq > 0)
                while (eq + 1 < line.size() && isBlankOrTab(line.at(eq + 1))) line.remove(eq + 1, 1);
        }
    }
    if (FFlagDropApostrophes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A value enclosed in a matching pair of quotes; at least one character before "=".
        if (eq > 0 && line.size() >= eq + 3) {
            const QChar quote = line.at(eq + 1);
            if ((quote == QLatin1Char('"') || quote == QLatin1Char('\'')) && line.back() == quote) {
                line.chop(1);
                line.remove(eq + 1, 1);
            }
        }
    }
    if (FFlagTrimRight) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).unicode() <= 32) --end;
        line.truncate(end);
    }
}

void TEncIniFile::AppendFromFile(const QString& aName) {
    FPrevSectionIndex = 0;
    if (!QFileInfo::exists(aName)) return;
    QFile file(aName);
    if (!file.open(QIODevice::ReadOnly))
        throw ioError(QStringLiteral("Nicht zu öffnen:"), aName, QString::fromStdString(vx::platform::errorText(errno)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ioError(QStringLiteral("Nicht lesbar:"), aName, file.errorString());

    TStringList* current = nullptr;
    const QString text = FEnDecryptFunction ? fromAnsi(bytes) : decodePlainText(bytes);
    QStringList lines = splitFileLines(text);
    if (FEnDecryptFunction)
        for (QString& line : lines) line = FEnDecryptFunction(line, false);
    if (linesUnreadableAsSettings(lines)) FLoadedUnreadable = true;
    for (QString line : lines) {
        if (line.size() == 1 && line.at(0).unicode() == 26) line.clear();
        if (FFlagDropCommentLines && line.startsWith(QLatin1Char(';'))) line.clear();
        if (line.isEmpty()) continue;
        if (line.size() >= 2 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            current = new TStringList;
            FSectionList.AddObject(line.mid(1, line.size() - 2), current);
            continue;
        }
        applyLoadFilters(line);
        if (FFlagFilterOutInvalid && !line.contains(QLatin1Char('='))) continue;
        if (current) current->Add(line);
    }
    if (FSectionList.EraseDuplicates(FEraseSectionCallback)) FHasChanged = true;
}

// ---------------------------------------------------------------------------------------------
// TEncBigIniFile

void TEncBigIniFile::WriteSectionValues(const QString& aSection, const TStringList& aStrings) {
    const int index = FSectionList.IndexOf(aSection);
    if (index < 0) {
        auto* items = new TStringList;
        items->AddStrings(aStrings);
        FSectionList.AddObject(aSection, items);
        FHasChanged = true;
        return;
    }
    TStringList* entries = FSectionList.GetSectionItems(index);
    if (entries->Count() == aStrings.Count()) {
        for (int i = 0; i < aStrings.Count(); ++i) {
            if (entries->Strings(i) == aStrings.Strings(i)) continue;
            entries->SetStrings(i, aStrings.Strings(i));
            FHasChanged = true;
        }
        return;
    }
    entries->Clear();
    entries->AddStrings(aStrings);
    FHasChanged = true;
}

bool TEncBigIniFile::ValueExists(const QString& Section, const QString& Ident) {
    TStringList keys;
    ReadSection(Section, keys);
    for (int i = 0; i < keys.Count(); ++i)
        if (keys.CompareStrings(keys.Strings(i), Ident) == 0) return true;
    return false;
}

void TEncBigIniFile::ReadNumberedList(const QString& Section, TStringList& aStrings,
                                      const QString& Deflt) {
    const int count = ReadInteger(Section, QStringLiteral("Count"), 0);
    for (int i = 1; i <= count; ++i) aStrings.Add(ReadString(Section, QString::number(i), Deflt));
}

void TEncBigIniFile::WriteNumberedList(const QString& Section, const TStringList& aStrings) {
    TStringList before;
    ReadSectionValues(Section, before);
    const int oldCount = ReadInteger(Section, QStringLiteral("Count"), 0);
    WriteInteger(Section, QStringLiteral("Count"), aStrings.Count());
    const bool changedByCount = FHasChanged;
    for (int i = 1; i <= oldCount; ++i) DeleteKey(Section, QString::number(i));
    for (int i = 0; i < aStrings.Count(); ++i)
        WriteString(Section, QString::number(i + 1), aStrings.Strings(i));
    if (!changedByCount) {
        TStringList after;
        ReadSectionValues(Section, after);
        FHasChanged = !after.Equals(before);
    }
}

int TEncBigIniFile::ReadColor(const QString& aSection, const QString& aKey, int aDefault) {
    const QString defaultText =
        QStringLiteral("%1").arg(quint32(aDefault), 8, 16, QLatin1Char('0')).toUpper();
    const QString text = ReadString(aSection, aKey, defaultText);
    // Only the "$" form: a stored "0x..." or decimal text is no colour.
    const auto value = parseInteger(QLatin1Char('$') + text);
    if (!value)
        throw EConvertError(
            QStringLiteral("'%1' ist keine gültige Ganzzahl").arg(QLatin1Char('$') + text).toStdString());
    return *value;
}

void TEncBigIniFile::WriteColor(const QString& aSection, const QString& aKey, int aValue) {
    WriteString(aSection, aKey,
                QStringLiteral("%1").arg(quint32(aValue), 8, 16, QLatin1Char('0')).toUpper());
}

}  // namespace vx::base
