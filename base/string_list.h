#pragma once
// TStringList: the ordered string list of the class library the programs were written against,
// on QString. Each line carries an optional object pointer and data value. It keeps that list's
// rules where callers depend on them: comma text quoting and splitting, name=value lines, sorted
// lists with a duplicates policy, case-insensitive comparison by default, change notification
// with begin/end update, and index errors raised as exceptions.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace vx::base {

// Bad index, a change not allowed on a sorted list, a rejected duplicate.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A file could not be opened for reading / created for writing.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Encodings for loading and saving. Auto (loading only): a byte-order mark decides; without one,
// text that is valid UTF-8 is UTF-8, anything else Windows-1252.
enum class TextEncoding { Auto, Utf8, Utf16LE, Utf16BE, Ansi, Oem };

class TStringList {
public:
    using TNotifyEvent = std::function<void(TStringList&)>;
    using TStringListSortCompare = std::function<int(const TStringList&, int, int)>;

    TStringList() = default;
    explicit TStringList(const QStringList& lines);
    // Copies lines, objects, data and settings; not the event handlers or the update state.
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    ~TStringList() = default;

    // --- lines ---
    int Count() const { return static_cast<int>(items_.size()); }
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& s);  // not allowed on a sorted list
    void* Objects(int index) const;
    void SetObjects(int index, void* object);
    const QVariant& Data(int index) const;
    void SetData(int index, const QVariant& data);

    // Sorted: inserted at its place (duplicates per Duplicates; dupIgnore returns the index of
    // the line already there). Unsorted: appended. Returns the index.
    int Add(const QString& s);
    int AddObject(const QString& s, void* object);
    void AddStrings(const TStringList& other);
    void AddStrings(const QStringList& lines);
    void Append(const QString& s) { Add(s); }
    void Insert(int index, const QString& s);  // 0 <= index <= Count; not on a sorted list
    void InsertObject(int index, const QString& s, void* object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    // Replaces lines, objects and data with those of other; keeps this list's settings.
    void Assign(const TStringList& other);
    bool Equals(const TStringList& other) const;  // same lines in the same order

    // Binary search by CompareStrings; meaningful on a sorted list. Index: the match (the first
    // one with dupAccept) or where s would be inserted.
    bool Find(const QString& s, int& index) const;
    int IndexOf(const QString& s) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const void* object) const;

    int Capacity() const { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity);

    // --- name=value lines ---
    QString Names(int index) const;         // text before the first separator; empty without one
    QString Values(const QString& name) const;
    void SetValues(const QString& name, const QString& value);  // "" deletes the line
    QString ValueFromIndex(int index) const;  // text after the first separator; empty without one
    void SetValueFromIndex(int index, const QString& value);    // "" deletes the line
    QChar NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(QChar c) { nameValueSeparator_ = c; }

    // --- whole-list texts ---
    // Every line followed by LineBreak. Setting splits at CR LF, CR or LF; a final break adds no
    // empty line.
    QString Text() const;
    void SetText(const QString& text);
    QString LineBreak() const { return lineBreak_; }
    void SetLineBreak(const QString& lineBreak) { lineBreak_ = lineBreak; }

    // Delimited text with ',' and '"', blanks and control characters also separating.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return delimiter_; }
    void SetDelimiter(QChar c) { delimiter_ = c; }
    QChar QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(QChar c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool strict) { strictDelimiter_ = strict; }

    // --- order ---
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);  // re-sorts a sorted list
    void Sort();                                 // nothing on a list that is already Sorted
    void CustomSort(const TStringListSortCompare& compare);  // likewise; stable
    // <0, 0, >0. Case-insensitive: case-folded comparison. Case-sensitive: the same, equal
    // texts then ordered lower case before upper case.
    int CompareStrings(const QString& a, const QString& b) const;

    // --- change notification ---
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }
    void SetOnChanging(TNotifyEvent handler) { onChanging_ = std::move(handler); }
    // BeginUpdate for a scope; the EndUpdate also runs when the scope is left by an exception.
    class UpdateScope {
    public:
        explicit UpdateScope(TStringList& list);
        ~UpdateScope() noexcept(false);
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

    private:
        TStringList& list_;
        int exceptions_;
    };

    // --- files ---
    // Replace the lines; raise EFOpenError when the file cannot be read. A byte-order mark of
    // the chosen encoding is skipped. The encoding found becomes Encoding().
    void LoadFromFile(const QString& fileName, TextEncoding encoding = TextEncoding::Auto);
    void LoadFromStream(QIODevice& stream, TextEncoding encoding = TextEncoding::Auto);
    // Write Text in Encoding() (or the one given), with a byte-order mark for the Unicode
    // encodings when WriteBOM. The file is replaced only once it was written whole; raises
    // EFCreateError otherwise.
    void SaveToFile(const QString& fileName) const { SaveToFile(fileName, encoding_); }
    void SaveToFile(const QString& fileName, TextEncoding encoding) const;
    void SaveToStream(QIODevice& stream) const { SaveToStream(stream, encoding_); }
    void SaveToStream(QIODevice& stream, TextEncoding encoding) const;
    TextEncoding Encoding() const { return encoding_; }
    void SetEncoding(TextEncoding e) { encoding_ = e == TextEncoding::Auto ? TextEncoding::Utf8 : e; }
    bool WriteBOM() const { return writeBom_; }
    void SetWriteBOM(bool write) { writeBom_ = write; }

    // Bytes of a text file to text (what LoadFromStream does), and text to bytes.
    static QString decodeText(const QByteArray& bytes, TextEncoding encoding,
                              TextEncoding* found = nullptr);
    static QByteArray encodeText(const QString& text, TextEncoding encoding, bool writeBom);

    QStringList ToQStringList() const;

private:
    struct Item {
        QString text;
        void* object = nullptr;
        QVariant data;
    };

    QString delimitedText(QChar delimiter, QChar quote, bool strict) const;
    void setDelimitedText(const QString& text, QChar delimiter, QChar quote, bool strict);
    void checkIndex(int index) const;
    void insertItem(int index, Item item);
    void changing();
    void changed();
    void copySettings(const TStringList& other);

    std::vector<Item> items_;
    QChar delimiter_ = QLatin1Char(',');
    QChar quoteChar_ = QLatin1Char('"');
    QChar nameValueSeparator_ = QLatin1Char('=');
    bool strictDelimiter_ = false;
    QString lineBreak_ = QStringLiteral("\r\n");
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool caseSensitive_ = false;
    TextEncoding encoding_ = TextEncoding::Utf8;
    bool writeBom_ = true;
    int updateCount_ = 0;
    TNotifyEvent onChange_;
    TNotifyEvent onChanging_;
};

}  // namespace vx::base
