#include "base/language.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "base/code_pages.h"
#include "base/string_list.h"

namespace vx::base {

namespace {

// Named references the documents use (the Latin-1 letters and signs of HTML) and the markup four.
const QHash<QString, QChar>& namedReferences() {
    static const QHash<QString, QChar> table = [] {
        struct Entry {
            const char* name;
            char16_t character;
        };
        static const Entry entries[] = {
            {"lt", u'<'},        {"gt", u'>'},        {"amp", u'&'},       {"quot", u'"'},
            {"Aacute", 0xC1},    {"Acirc", 0xC2},     {"Agrave", 0xC0},    {"Aring", 0xC5},
            {"Atilde", 0xC3},    {"aacute", 0xE1},    {"acirc", 0xE2},     {"agrave", 0xE0},
            {"aring", 0xE5},     {"atilde", 0xE3},    {"Eacute", 0xC9},    {"Ecirc", 0xCA},
            {"Egrave", 0xC8},    {"Euml", 0xCB},      {"eacute", 0xE9},    {"ecirc", 0xEA},
            {"egrave", 0xE8},    {"euml", 0xEB},      {"Iacute", 0xCD},    {"Icirc", 0xCE},
            {"Igrave", 0xCC},    {"Iuml", 0xCF},      {"iacute", 0xED},    {"icirc", 0xEE},
            {"igrave", 0xEC},    {"iuml", 0xEF},      {"Oacute", 0xD3},    {"Ocirc", 0xD4},
            {"Ograve", 0xD2},    {"Oslash", 0xD8},    {"Otilde", 0xD5},    {"oacute", 0xF3},
            {"ocirc", 0xF4},     {"ograve", 0xF2},    {"oslash", 0xF8},    {"otilde", 0xF5},
            {"Uacute", 0xDA},    {"Ucirc", 0xDB},     {"Ugrave", 0xD9},    {"uacute", 0xFA},
            {"ucirc", 0xFB},     {"ugrave", 0xF9},    {"Yacute", 0xDD},    {"yacute", 0xFD},
            {"yuml", 0xFF},      {"AElig", 0xC6},     {"aelig", 0xE6},     {"Ccedil", 0xC7},
            {"ccedil", 0xE7},    {"ETH", 0xD0},       {"eth", 0xF0},       {"Ntilde", 0xD1},
            {"ntilde", 0xF1},    {"THORN", 0xDE},     {"thorn", 0xFE},     {"szlig", 0xDF},
            {"reg", 0xAE},       {"copy", 0xA9},      {"plusmn", 0xB1},    {"micro", 0xB5},
            {"para", 0xB6},      {"middot", 0xB7},    {"cent", 0xA2},      {"pound", 0xA3},
            {"yen", 0xA5},       {"frac14", 0xBC},    {"frac12", 0xBD},    {"frac34", 0xBE},
            {"sup1", 0xB9},      {"sup2", 0xB2},      {"sup3", 0xB3},      {"iquest", 0xBF},
            {"deg", 0xB0},       {"brvbar", 0xA6},    {"sect", 0xA7},      {"laquo", 0xAB},
            {"raquo", 0xBB},
        };
        QHash<QString, QChar> map;
        for (const auto& entry : entries) {
            map.insert(QLatin1Char('&') + QLatin1String(entry.name) + QLatin1Char(';'),
                       QChar(entry.character));
        }
        return map;
    }();
    return table;
}

// "&#128;" to "&#159;": the documents were written on Windows, where these numbers name the
// characters of the Windows-1252 code page ("&#132;" is the German low quotation mark).
QString decodeWindowsNumericReference(const QString& reference) {
    static const QRegularExpression pattern(QStringLiteral("^&#(1[2-5][0-9]);$"));
    const auto match = pattern.match(reference);
    if (!match.hasMatch()) return {};
    const int code = match.captured(1).toInt();
    if (code < 128 || code > 159) return {};
    const QString character = fromAnsi(QByteArray(1, char(code)));
    // The code page's holes decode to the C1 control of the same number: no character.
    if (character.size() != 1 || character.at(0).unicode() < 0xA0) return {};
    return character;
}

// The documents were written on Windows, where "ISO-8859-1" meant its Windows superset: a C1
// control (U+0080 to U+009F, from a raw byte or a "&#132;" reference) in a text stands for the
// Windows-1252 character of that number. The code page's five holes stay as they are.
QString windowsC1ToCharacters(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x80 || c.unicode() > 0x9F) continue;
        const QString character = fromAnsi(QByteArray(1, char(c.unicode())));
        if (character.size() == 1 && character.at(0).unicode() >= 0xA0) c = character.at(0);
    }
    return text;
}

QString decodeBytes(const QByteArray& data, bool* declaredOrUnicode) {
    // A byte-order mark or an encoding declaration: the XML reader decodes by itself.
    const bool hasBom = data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") ||
                        data.startsWith("\xFE\xFF");
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QString head = QString::fromLatin1(data.left(200));
    *declaredOrUnicode = hasBom || declaration.match(head).hasMatch();
    if (*declaredOrUnicode) return {};
    // Valid UTF-8 is read as such; anything else as the Windows superset of ISO-8859-1.
    return TStringList::decodeText(data, TextEncoding::Auto);
}

}  // namespace

bool LanguageDocument::loadFromFile(const QString& path, QString* error) {
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return loadFromData(data, error);
}

bool LanguageDocument::loadFromData(const QByteArray& data, QString* error) {
    clear();
    bool readerDecodes = false;
    const QString text = decodeBytes(data, &readerDecodes);
    QXmlStreamReader reader;
    if (readerDecodes)
        reader.addData(data);
    else
        reader.addData(text);

    QHash<QString, QHash<QString, QString>> entries;
    int depth = 0;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (depth == 1) sawRoot = true;
                if (depth == 2) {
                    const QString name = reader.name().toString();
                    if (!entries.contains(name)) {
                        QHash<QString, QString> attributes;
                        for (const auto& attribute : reader.attributes())
                            attributes.insert(attribute.qualifiedName().toString(),
                                              windowsC1ToCharacters(attribute.value().toString()));
                        entries.insert(name, attributes);
                    }
                }
                break;
            case QXmlStreamReader::EndElement: --depth; break;
            default: break;
        }
    }
    if (reader.hasError() || !sawRoot) {
        if (error) {
            *error = reader.hasError()
                         ? QStringLiteral("Line %1, column %2: %3")
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString())
                         : QStringLiteral("The document has no root element");
        }
        return false;
    }
    entries_ = std::move(entries);
    active_ = true;
    return true;
}

void LanguageDocument::clear() {
    active_ = false;
    entries_.clear();
}

bool LanguageDocument::attribute(const QString& key, const QString& attributeName,
                                 QString* value) const {
    if (!active_) return false;
    const auto entry = entries_.constFind(key);
    if (entry == entries_.constEnd()) return false;
    const auto found = entry->constFind(attributeName);
    if (found == entry->constEnd()) return false;
    if (value) *value = *found;
    return true;
}

QString GetLangText(const LanguageDocument* document, const QString& key,
                    const QString& attribute) {
    return GetLangTextDef(document, key, attribute, QString());
}

QString GetLangTextDef(const LanguageDocument* document, const QString& key,
                       const QString& attribute, const QString& defaultText) {
    QString value;
    if (!document || !document->attribute(key, attribute, &value)) return defaultText;
    return DecodeLangLineBreaks(value);
}

QString DecodeLangLineBreaks(const QString& text) {
    QString result = text;
    return result.replace(QStringLiteral("crlf"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
}

QString DecodeHtmlEntity(const QString& reference) {
    const auto& table = namedReferences();
    const auto found = table.constFind(reference);
    if (found != table.constEnd()) return QString(*found);
    const QString numeric = decodeWindowsNumericReference(reference);
    return numeric.isEmpty() ? reference : numeric;
}

QString DecodeHtmlEntities(const QString& text) {
    QString result = text;
    // One pass: the scan goes on behind the start of each reference, so a replaced "&amp;" is
    // never read as the start of another reference.
    for (qsizetype i = 0; i + 1 < result.size(); ++i) {
        if (result.at(i) != QLatin1Char('&')) continue;
        for (qsizetype j = i + 1; j <= i + 7 && j < result.size(); ++j) {
            if (result.at(j) != QLatin1Char(';')) continue;
            const QString reference = result.mid(i, j - i + 1);
            result.replace(i, reference.size(), DecodeHtmlEntity(reference));
            break;
        }
    }
    return result;
}

}  // namespace vx::base
