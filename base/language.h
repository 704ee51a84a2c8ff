#pragma once
// Language documents: the XML file that holds the interface texts of a program (the main program's
// German document is "VXShredderGE.xml"). Each direct child of the root element is an entry named
// after a component or a text identifier; its attributes Caption, Hint, List and Description hold
// the texts. Pages read single texts with GetLangText / GetLangTextDef after the form has been
// translated (TranslateForm in base/ui/language_form.h).
#include <QHash>
#include <QString>
#include <QStringList>

namespace vx::base {

// The loaded document (the form's XML document component). Inactive until a load succeeded.
class LanguageDocument {
public:
    // Loads the document at path. The bytes are read as the XML declaration says; a document
    // without declaration is read as UTF-8 when it is valid UTF-8 and as ISO-8859-1 otherwise
    // (with the Windows-1252 characters in 0x80-0x9F, where ISO-8859-1 has only controls).
    // On failure the document is left inactive and empty and *error (when given) says why.
    bool loadFromFile(const QString& path, QString* error = nullptr);
    bool loadFromData(const QByteArray& data, QString* error = nullptr);

    // Deactivates the document and forgets its entries.
    void clear();

    bool isActive() const { return active_; }
    // The encoding the document is kept in after loading.
    QString encoding() const { return QStringLiteral("ISO-8859-1"); }

    // Raw value of an attribute of an entry (key and attribute compared with letter case); false
    // when the document is inactive, the entry is missing or has no such attribute.
    bool attribute(const QString& key, const QString& attributeName, QString* value) const;

private:
    bool active_ = false;
    // Per entry name (first occurrence only), its attributes as name/value pairs.
    QHash<QString, QHash<QString, QString>> entries_;
};

// The attribute of an entry with "crlf" line breaks decoded; empty when the document is not given
// or not active, the entry is missing or has no such attribute.
QString GetLangText(const LanguageDocument* document, const QString& key, const QString& attribute);
// As GetLangText, but defaultText in those cases.
QString GetLangTextDef(const LanguageDocument* document, const QString& key,
                       const QString& attribute, const QString& defaultText);

// Every "crlf" (any letter case) replaced by carriage return and line feed.
QString DecodeLangLineBreaks(const QString& text);
// Every known character reference replaced by its character, in one pass.
QString DecodeHtmlEntities(const QString& text);
// The character of one known reference such as "&pound;" (exact letter case); the reference
// itself when it is not known.
QString DecodeHtmlEntity(const QString& reference);

}  // namespace vx::base
