#pragma once
// An INI document held wholly in memory and read from and written to its file line by line
// through a transform of the caller's: every line read passes through the transform with bEncrypt
// False before it is parsed, every line written passes through it with bEncrypt True, so the file
// can be enciphered line-wise while all access works on plain text. The trace-cleaning engine
// reads its catalogue and plug-in files through TEncBigIniFile with the load filters switched on.
//
// Files are text with CR LF, and what is written reads back exactly:
//  - With a line transform the file is Windows-1252 bytes both ways, never guessed (enciphered
//    lines may look like anything); a transform whose output that code page cannot hold, or that
//    holds a line break, makes FlushFile fail rather than write a file that cannot be read back.
//  - Without one, a document is written in Windows-1252 when every character fits and the bytes
//    cannot be taken for UTF-8, otherwise in UTF-8 with a byte-order mark. Reading takes a
//    byte-order mark as it says; an unmarked file is Windows-1252 unless it is valid UTF-8 with
//    multi-byte sequences, which is how editors and other programs save (see decodePlainText).
//
// Changes stay in memory until FlushFile (also run by assigning FileName, by WriteString with an
// empty section, key and value, and by the destructor). Call FlushFile yourself where a failure
// must be seen: the destructor cannot report one.
#include <QString>

#include <functional>

#include "base/string_list.h"

namespace vx::base {

// Line transform: returns the line to use in place of EnDecryptedString.
using TEnDecryptFunction = std::function<QString(const QString& EnDecryptedString, bool bEncrypt)>;
// Decides which of two equally named sections survives: True keeps the earlier one (sl1), False
// the later one (sl2). It may move lines between the two lists before answering.
using TEraseSectionCallback =
    std::function<bool(const QString& sectionName, TStringList& sl1, TStringList& sl2)>;

// The ordered sections: each line is a section name as it stood between the brackets, its object
// the section's entries (a TStringList owned by the INI object).
class TSectionList : public TStringList {
public:
    TSectionList() = default;
    TSectionList(const TSectionList&) = delete;
    TSectionList& operator=(const TSectionList&) = delete;

    // First name equal to S (ASCII letters without case), searched from the last hit onwards and
    // then from the start; -1 when not found.
    int IndexOf(const QString& S) const;
    TStringList* GetSectionItems(int index) const;
    // Removes the later of two equally named sections (or the earlier, as the callback says);
    // true when any was removed. The entries of a removed section are freed.
    bool EraseDuplicates(const TEraseSectionCallback& callBackProc);

    mutable int FPrevIndex = 0;
};

// Section names compare without case for the letters a to z only.
bool SameSectionName(const QString& a, const QString& b);

class TEncIniFile {
public:
    // Loads FileName at once when it is not empty (EInOutError when it cannot be read). To use a
    // transform or load filters, create with an empty name, set them, then SetFileName.
    explicit TEncIniFile(const QString& FileName = QString());
    virtual ~TEncIniFile();
    TEncIniFile(const TEncIniFile&) = delete;
    TEncIniFile& operator=(const TEncIniFile&) = delete;

    virtual QString ReadString(const QString& aSection, const QString& aKey,
                               const QString& aDefault);
    virtual void WriteString(const QString& aSection, const QString& aKey, const QString& aValue);
    // Decimal, "$" hex or "0x" hex; aDefault for a missing key, an empty value or other text.
    virtual int ReadInteger(const QString& aSection, const QString& aKey, int aDefault);
    virtual void WriteInteger(const QString& aSection, const QString& aKey, int aValue);
    // True for a number other than 0 and for "true" in any case; False for 0 and for "false" in
    // any case; aDefault for a missing key and any other text.
    virtual bool ReadBool(const QString& aSection, const QString& aKey, bool aDefault);
    virtual void WriteBool(const QString& aSection, const QString& aKey, bool aValue);
    // Appends the keys of the section (a line without "=" gives an empty key).
    virtual void ReadSection(const QString& aSection, TStringList& aStrings);
    // Replaces aStrings' lines with all section names, empty sections included.
    virtual void ReadSections(TStringList& aStrings);
    // Appends the section's raw lines.
    virtual void ReadSectionValues(const QString& aSection, TStringList& aStrings);
    virtual void EraseSection(const QString& aSection);
    virtual void DeleteKey(const QString& aSection, const QString& aKey);
    // Appends the whole document as plain text: header, lines, an empty line per section.
    virtual void ReadAll(TStringList& aStrings);
    // Writes the document when it changed; EInOutError on failure (the file is then left as it
    // was and the document stays changed).
    virtual void FlushFile();
    // Merges the sections of another file into the document; a missing file adds nothing.
    virtual void AppendFromFile(const QString& aName);

    // Whether a file loaded since the last SetFileName could not be read as settings at all (see
    // IsUnreadableAsSettings); its lines were taken as they came all the same.
    bool LoadedUnreadable() const { return FLoadedUnreadable; }
    // Bytes of a settings file without a line transform that no settings file holds.
    static bool IsUnreadableAsSettings(const QByteArray& Bytes);

    const TSectionList& SectionNames() const { return FSectionList; }
    const QString& FileName() const { return FFileName; }
    // Flushes pending changes to the old file, drops the document and loads the new file.
    void SetFileName(const QString& FileName);

    const TEraseSectionCallback& EraseSectionCallback() const { return FEraseSectionCallback; }
    void SetEraseSectionCallback(TEraseSectionCallback callback) {
        FEraseSectionCallback = std::move(callback);
    }
    const TEnDecryptFunction& EnDecryptFunction() const { return FEnDecryptFunction; }
    void SetEnDecryptFunction(TEnDecryptFunction function) {
        FEnDecryptFunction = std::move(function);
    }

    // Load filters.
    bool FlagDropCommentLines() const { return FFlagDropCommentLines; }
    void SetFlagDropCommentLines(bool on) { FFlagDropCommentLines = on; }
    bool FlagFilterOutInvalid() const { return FFlagFilterOutInvalid; }
    void SetFlagFilterOutInvalid(bool on) { FFlagFilterOutInvalid = on; }
    bool FlagDropWhiteSpace() const { return FFlagDropWhiteSpace; }
    void SetFlagDropWhiteSpace(bool on) { FFlagDropWhiteSpace = on; }
    bool FlagDropApostrophes() const { return FFlagDropApostrophes; }
    void SetFlagDropApostrophes(bool on) { FFlagDropApostrophes = on; }
    bool FlagTrimRight() const { return FFlagTrimRight; }
    void SetFlagTrimRight(bool on) { FFlagTrimRight = on; }

protected:
    // Position of the first line with key aKey in section aSection, -1 when missing; *entries is
    // the section's lines (null when the section is missing and create is false). With create a
    // missing section is appended, empty.
    int FindSectionKey(const QString& aSection, const QString& aKey, bool create,
                       TStringList** entries);
    void freeSections();
    void applyLoadFilters(QString& line) const;

    QString FFileName;
    bool FHasChanged = false;
    bool FLoadedUnreadable = false;
    TSectionList FSectionList;
    int FPrevSectionIndex = 0;
    TEraseSectionCallback FEraseSectionCallback;
    TEnDecryptFunction FEnDecryptFunction;
    int FTextBufferSize = 28672;
    bool FFlagDropCommentLines = false;
    bool FFlagFilterOutInvalid = false;
    bool FFlagDropWhiteSpace = false;
    bool FFlagDropApostrophes = false;
    bool FFlagTrimRight = false;
};

class TEncBigIniFile : public TEncIniFile {
public:
    using TEncIniFile::TEncIniFile;

    // A new section holding a copy of aStrings, or the section's lines made equal to aStrings.
    void WriteSectionValues(const QString& aSection, const TStringList& aStrings);
    bool ValueExists(const QString& Section, const QString& Ident);
    // Appends the values of the keys "1" to the value of "Count".
    void ReadNumberedList(const QString& Section, TStringList& aStrings, const QString& Deflt);
    // Stores aStrings as "Count" and the keys "1", "2", ...; rewriting the same list in the same
    // place leaves the document unchanged.
    void WriteNumberedList(const QString& Section, const TStringList& aStrings);
    // A colour stored as 8 hexadecimal digits (0x00BBGGRR); EConvertError for other text.
    virtual int ReadColor(const QString& aSection, const QString& aKey, int aDefault);
    virtual void WriteColor(const QString& aSection, const QString& aKey, int aValue);

    bool HasChanged() const { return FHasChanged; }
    void SetHasChanged(bool changed) { FHasChanged = changed; }
    // Kept for callers that tune it; the file is read and written whole, in one piece.
    int TextBufferSize() const { return FTextBufferSize; }
    void SetTextBufferSize(int size) { FTextBufferSize = size; }
};

}  // namespace vx::base
