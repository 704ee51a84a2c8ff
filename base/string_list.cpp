#include "base/string_list.h"

#include "base/code_pages.h"
#include "platform/file_save.h"

#include <QFile>
#include <cstring>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <exception>
#include <numeric>
#include "platform/files.h"

namespace vx::base {
namespace {

// Blanks and control characters separate items in non-strict delimited text.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; }

QString quoted(const QString& s, QChar quote) {
    QString result;
    result.reserve(s.size() + 2);
    result += quote;
    for (QChar c : s) {
        if (c == quote) result += quote;
        result += c;
    }
    result += quote;
    return result;
}

// Reads a quoted item starting at the quote at pos: doubled quotes stand for one; an item
// without its closing quote runs to the end of the text. pos ends behind the closing quote.
QString extractQuoted(const QString& text, qsizetype& pos, QChar quote) {
    QString result;
    ++pos;
    while (pos < text.size() && text[pos].unicode() != 0) {
        const QChar c = text[pos];
        if (c == quote) {
            if (pos + 1 < text.size() && text[pos + 1] == quote) {
                result += quote;
                pos += 2;
                continue;
            }
            ++pos;
            return result;
        }
        result += c;
        ++pos;
    }
    return result;
}

QChar charAt(const QString& text, qsizetype pos) {
    return pos < text.size() ? text[pos] : QChar(0);
}

const QByteArray kBomUtf8("\xEF\xBB\xBF", 3);
const QByteArray kBomUtf16LE("\xFF\xFE", 2);
const QByteArray kBomUtf16BE("\xFE\xFF", 2);

}  // namespace

TStringList::TStringList(const QStringList& lines) { AddStrings(lines); }

TStringList::TStringList(const TStringList& other) : items_(other.items_) { copySettings(other); }

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        changing();
        items_ = other.items_;
        copySettings(other);
        changed();
    }
    return *this;
}

void TStringList::copySettings(const TStringList& other) {
    delimiter_ = other.delimiter_;
    quoteChar_ = other.quoteChar_;
    nameValueSeparator_ = other.nameValueSeparator_;
    strictDelimiter_ = other.strictDelimiter_;
    lineBreak_ = other.lineBreak_;
    sorted_ = other.sorted_;
    duplicates_ = other.duplicates_;
    caseSensitive_ = other.caseSensitive_;
    encoding_ = other.encoding_;
    writeBom_ = other.writeBom_;
}

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

TStringList::UpdateScope::UpdateScope(TStringList& list)
    : list_(list), exceptions_(std::uncaught_exceptions()) {
    list_.BeginUpdate();
}

TStringList::UpdateScope::~UpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
        list_.EndUpdate();
        return;
    }
    try {  // already unwinding: a change handler's own failure must not end the program
        list_.EndUpdate();
    } catch (...) {
    }
}

void TStringList::changing() {
    if (updateCount_ == 0 && onChanging_) onChanging_(*this);
}

void TStringList::changed() {
    if (updateCount_ == 0 && onChange_) onChange_(*this);
}

void TStringList::BeginUpdate() {
    if (updateCount_ == 0) changing();
    ++updateCount_;
}

void TStringList::EndUpdate() {
    if (updateCount_ <= 0) return;
    if (--updateCount_ == 0) changed();
}

const QString& TStringList::Strings(int index) const {
    checkIndex(index);
    return items_[index].text;
}

void TStringList::SetStrings(int index, const QString& s) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    checkIndex(index);
    changing();
    items_[index].text = s;
    changed();
}

void* TStringList::Objects(int index) const {
    checkIndex(index);
    return items_[index].object;
}

void TStringList::SetObjects(int index, void* object) {
    checkIndex(index);
    changing();
    items_[index].object = object;
    changed();
}

const QVariant& TStringList::Data(int index) const {
    checkIndex(index);
    return items_[index].data;
}

void TStringList::SetData(int index, const QVariant& data) {
    checkIndex(index);
    changing();
    items_[index].data = data;
    changed();
}

void TStringList::insertItem(int index, Item item) {
    changing();
    items_.insert(items_.begin() + index, std::move(item));
    changed();
}

int TStringList::Add(const QString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const QString& s, void* object) {
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            if (duplicates_ == dupIgnore) return index;
            if (duplicates_ == dupError)
                throw EStringListError("String list does not allow duplicates");
        }
    }
    insertItem(index, Item{s, object, {}});
    return index;
}

void TStringList::AddStrings(const TStringList& other) {
    if (&other == this) {
        const TStringList copy(other);
        AddStrings(copy);
        return;
    }
    UpdateScope update(*this);
    for (const Item& item : other.items_) {
        const int index = AddObject(item.text, item.object);
        if (item.data.isValid() && items_[index].text == item.text) items_[index].data = item.data;
    }
}

void TStringList::AddStrings(const QStringList& lines) {
    UpdateScope update(*this);
    for (const QString& line : lines) Add(line);
}

void TStringList::Insert(int index, const QString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const QString& s, void* object) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    insertItem(index, Item{s, object, {}});
}

void TStringList::Delete(int index) {
    checkIndex(index);
    changing();
    items_.erase(items_.begin() + index);
    changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    changing();
    items_.clear();
    changed();
}

void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1);
    checkIndex(index2);
    changing();
    std::swap(items_[index1], items_[index2]);
    changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    checkIndex(curIndex);
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    checkIndex(newIndex);
    changing();
    Item item = std::move(items_[curIndex]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
    changed();
}

void TStringList::Assign(const TStringList& other) {
    if (&other == this) return;
    UpdateScope update(*this);
    Clear();
    if (sorted_) {
        AddStrings(other);
        return;
    }
    changing();
    items_ = other.items_;
    changed();
}

bool TStringList::Equals(const TStringList& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (items_[i].text != other.items_[i].text) return false;
    return true;
}

int TStringList::CompareStrings(const QString& a, const QString& b) const {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0 || !caseSensitive_) return folded;
    // Same letters: lower case first, as a linguistic comparison orders them.
    return -QString::compare(a, b, Qt::CaseSensitive);
}

bool TStringList::Find(const QString& s, int& index) const {
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(items_[mid].text, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept) low = mid;
            }
        }
    }
    index = low;
    return found;
}

int TStringList::IndexOf(const QString& s) const {
    if (sorted_) {
        int index = -1;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[i].text, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& line = items_[i].text;
        const qsizetype sep = line.indexOf(nameValueSeparator_);
        if (sep >= 0 && CompareStrings(line.left(sep), name) == 0) return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == object) return i;
    return -1;
}

void TStringList::SetCapacity(int capacity) {
    if (capacity < Count()) throw EStringListError("List capacity out of bounds");
    items_.reserve(static_cast<size_t>(capacity));
}

QString TStringList::Names(int index) const {
    const QString& line = Strings(index);
    const qsizetype sep = line.indexOf(nameValueSeparator_);
    return sep >= 0 ? line.left(sep) : QString();
}

QString TStringList::Values(const QString& name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value) {
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const QString line = name + nameValueSeparator_ + value;
    if (index >= 0 && !sorted_) {
        SetStrings(index, line);
        return;
    }
    // A sorted list keeps its order: the line moves to its new place.
    UpdateScope update(*this);
    if (index >= 0) Delete(index);
    Add(line);
}

QString TStringList::ValueFromIndex(int index) const {
    if (index < 0) return QString();
    const QString& line = Strings(index);
    const qsizetype sep = line.indexOf(nameValueSeparator_);
    return sep >= 0 ? line.mid(sep + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value) {
    if (value.isEmpty()) {
        if (index >= 0) Delete(index);
        return;
    }
    if (index < 0) {
        Add(nameValueSeparator_ + value);
        return;
    }
    const QString line = Names(index) + nameValueSeparator_ + value;
    if (!sorted_) {
        SetStrings(index, line);
        return;
    }
    UpdateScope update(*this);
    Delete(index);
    Add(line);
}

QString TStringList::Text() const {
    QString result;
    for (const Item& item : items_) {
        result += item.text;
        result += lineBreak_;
    }
    return result;
}

void TStringList::SetText(const QString& text) {
    UpdateScope update(*this);
    Clear();
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
        Add(text.mid(pos, end - pos));
        pos = end;
        if (pos < n && text[pos] == QLatin1Char('\r')) ++pos;
        if (pos < n && text[pos] == QLatin1Char('\n')) ++pos;
    }
}

QString TStringList::DelimitedText() const {
    return delimitedText(delimiter_, quoteChar_, strictDelimiter_);
}

void TStringList::SetDelimitedText(const QString& text) {
    setDelimitedText(text, delimiter_, quoteChar_, strictDelimiter_);
}

QString TStringList::CommaText() const {
    return delimitedText(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text) {
    setDelimitedText(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::delimitedText(QChar delimiter, QChar quote, bool strict) const {
    if (Count() == 1 && items_[0].text.isEmpty()) return QString(2, quote);
    QString result;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = items_[i].text;
        bool needsQuotes = false;
        for (QChar c : s) {
            if (c.unicode() == 0) break;
            if (c == quote || c == delimiter || (!strict && isBlank(c))) {
                needsQuotes = true;
                break;
            }
        }
        if (i > 0) result += delimiter;
        result += needsQuotes ? quoted(s, quote) : s;
    }
    return result;
}

void TStringList::setDelimitedText(const QString& text, QChar delimiter, QChar quote,
                                   bool strict) {
    UpdateScope update(*this);
    Clear();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        if (!strict)
            while (isBlank(charAt(text, pos))) ++pos;
    };
    skipBlanks();
    while (charAt(text, pos).unicode() != 0) {
        QString item;
        if (charAt(text, pos) == quote) {
            item = extractQuoted(text, pos, quote);
        } else {
            const qsizetype start = pos;
            for (QChar c = charAt(text, pos);
                 c.unicode() != 0 && c != delimiter && (strict || !isBlank(c));
                 c = charAt(text, ++pos)) {
            }
            item = text.mid(start, pos - start);
        }
        Add(item);
        skipBlanks();
        if (charAt(text, pos) == delimiter) {
            // A delimiter that ends the text stands for one more, empty, item.
            if (charAt(text, pos + 1).unicode() == 0) Add(QString());
            ++pos;
            skipBlanks();
        }
    }
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    if (sorted_) {
        sorted_ = false;
        SetSorted(true);
    }
}

void TStringList::Sort() {
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.items_[a].text, list.items_[b].text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (sorted_ || Count() < 2) return;
    // The comparison sees the list unchanged while the order is worked out on indices, so a
    // comparison that reads other lines by index stays valid.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sortedItems;
    sortedItems.reserve(items_.size());
    for (int index : order) sortedItems.push_back(std::move(items_[index]));
    changing();
    items_ = std::move(sortedItems);
    changed();
}

QString TStringList::decodeText(const QByteArray& bytes, TextEncoding encoding,
                                TextEncoding* found) {
    QByteArray body = bytes;
    if (encoding == TextEncoding::Auto) {
        if (bytes.startsWith(kBomUtf8)) {
            encoding = TextEncoding::Utf8;
        } else if (bytes.startsWith(kBomUtf16LE)) {
            encoding = TextEncoding::Utf16LE;
        } else if (bytes.startsWith(kBomUtf16BE)) {
            encoding = TextEncoding::Utf16BE;
        } else {
            QStringDecoder probe(QStringDecoder::Utf8);
            QString text = probe.decode(bytes);
            if (!probe.hasError()) {
                if (found) *found = TextEncoding::Utf8;
                return text;
            }
            encoding = TextEncoding::Ansi;
        }
    }
    if (found) *found = encoding;
    switch (encoding) {
    case TextEncoding::Utf8:
        if (body.startsWith(kBomUtf8)) body.remove(0, kBomUtf8.size());
        return QString::fromUtf8(body);
    case TextEncoding::Utf16LE: {
        if (body.startsWith(kBomUtf16LE)) body.remove(0, kBomUtf16LE.size());
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(body);
    }
    case TextEncoding::Utf16BE: {
        if (body.startsWith(kBomUtf16BE)) body.remove(0, kBomUtf16BE.size());
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(body);
    }
    case TextEncoding::Oem:
        return fromOem(body);
    case TextEncoding::Ansi:
    case TextEncoding::Auto:
        break;
    }
    return fromAnsi(body);
}

QByteArray TStringList::encodeText(const QString& text, TextEncoding encoding, bool writeBom) {
    switch (encoding) {
    case TextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        QByteArray body = encoder.encode(text);
        return writeBom ? kBomUtf16LE + body : body;
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        QByteArray body = encoder.encode(text);
        return writeBom ? kBomUtf16BE + body : body;
    }
    case TextEncoding::Ansi:
        return toAnsi(text);
    case TextEncoding::Oem:
        return toOem(text);
    case TextEncoding::Utf8:
    case TextEncoding::Auto:
        break;
    }
    return writeBom ? kBomUtf8 + text.toUtf8() : text.toUtf8();
}

void TStringList::LoadFromFile(const QString& fileName, TextEncoding encoding) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Die Datei \"%1\" lässt sich nicht öffnen. %2")
                              .arg(fileName, QString::fromStdString(vx::platform::errorText(errno)))
                              .toStdString());
    LoadFromStream(file, encoding);
}

void TStringList::LoadFromStream(QIODevice& stream, TextEncoding encoding) {
    const QByteArray bytes = stream.readAll();
    TextEncoding found = TextEncoding::Utf8;
    const QString text = decodeText(bytes, encoding, &found);
    SetText(text);
    encoding_ = found;
}

void TStringList::SaveToFile(const QString& fileName, TextEncoding encoding) const {
    const QByteArray bytes = encodeText(Text(), encoding, writeBom_);
    // Whole or not at all, and never through a link on the way.
    if (const int error = vx::platform::saveFile(QFile::encodeName(fileName).toStdString(), bytes.constData(),
                                                 static_cast<size_t>(bytes.size()));
        error != 0)
        throw EFCreateError(QStringLiteral("Die Datei \"%1\" lässt sich nicht anlegen. %2")
                                .arg(fileName, QString::fromStdString(vx::platform::errorText(error)))
                                .toStdString());
}

void TStringList::SaveToStream(QIODevice& stream, TextEncoding encoding) const {
    const QByteArray bytes = encodeText(Text(), encoding, writeBom_);
    if (stream.write(bytes) != bytes.size())
        throw EFCreateError(
            QStringLiteral("Schreibfehler. %1").arg(stream.errorString()).toStdString());
}

QStringList TStringList::ToQStringList() const {
    QStringList lines;
    lines.reserve(Count());
    for (const Item& item : items_) lines.append(item.text);
    return lines;
}

}  // namespace vx::base
