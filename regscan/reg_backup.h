#pragma once
// The registry backup RegBackup.xml: one document element "Direruri7" holding an ELEMENT per
// removed finding, each with its ITEMs (a key: REGKEY and b64BIT; a value: REGKEY, NAME, b64BIT,
// TYPE, VALUE, VALUELEN). Every attribute is Base64 of the UTF-8 of its text, broken into lines of
// 76 characters by CR LF, so the file is pure ASCII. A value's raw bytes travel as little-endian
// UTF-16 units turned into UTF-8 where a lone surrogate keeps its own three-byte form: any bytes,
// numbers and binary data included, come back exactly.
//
// The document lives in memory for the whole program run. One that exists but cannot be read (no
// access, not XML) is not kept: nothing may then be appended to it, and nothing is written over
// the file, so the entries it holds are never lost.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVector>

#include <cstdint>

namespace vx::regscan {

// ---- the codec ----
// UTF-16 units to UTF-8; a surrogate pair gives one four-byte form, a lone surrogate its own
// three-byte form.
QByteArray UnitsToUtf8(const QVector<uint16_t>& Units);
// The reverse: a three-byte form of a surrogate gives that unit back; a broken sequence U+FFFD.
QVector<uint16_t> Utf8ToUnits(const QByteArray& Utf8);
// Base64 of Bytes in lines of 76 characters joined by CR LF.
QString Base64Lines(const QByteArray& Bytes);
// Base64 text back to bytes; CR, LF and blanks inside are ignored.
QByteArray FromBase64Lines(const QString& Text);
// An attribute's text encoded and decoded.
QString EncodeBackupText(const QString& Text);
QString DecodeBackupText(const QString& Encoded);
// A value's raw data: its VALUE attribute, and back. Decoding gives the first Length bytes of the
// decoded units; false when they hold fewer bytes than that.
QString EncodeValueData(const QByteArray& Raw);
bool DecodeValueData(const QString& Encoded, int Length, QByteArray& Raw);

// ---- the document ----
class TRegBackup {
public:
    TRegBackup();

    // Missing file: an empty document. A file that exists and cannot be read or parsed: no
    // document (IsLoaded() false) and the reason in LoadError().
    void Load(const QString& FileName);
    // Writes the document over the file (no link followed; an elevated run's new file belongs to
    // the user). False, with nothing written, when no document is kept or the save fails.
    bool Save(const QString& FileName) const;
    bool IsLoaded() const { return loaded_; }
    const QString& LoadError() const { return loadError_; }
    void Reset();  // an empty document (tests and a fresh start)
    QByteArray ToXml() const;

    QDomElement Root() const { return doc_.documentElement(); }
    QVector<QDomElement> Elements() const;
    // Appends an ELEMENT with its five attributes (texts before encoding); a null element when no
    // document is kept.
    QDomElement AddElement(const QString& Name, const QString& Type, const QString& Reason,
                           const QString& Time, bool Is64Bit);
    QDomElement AddKeyItem(QDomElement& Element, const QString& RegKey, bool Is64Bit);
    // A value ITEM; with Read false the value could not be read and only REGKEY, NAME and b64BIT
    // are set.
    QDomElement AddValueItem(QDomElement& Element, const QString& RegKey, const QString& ValueName,
                             bool Is64Bit, bool Read, uint32_t Type, const QByteArray& Data);
    void RemoveElement(QDomElement& Element);

private:
    QDomDocument doc_;
    bool loaded_ = true;
    QString loadError_;
};

// Decoded attribute of an element or ITEM.
QString BackupAttribute(const QDomElement& Element, const QString& Name);
// The moment of a backup as the German settings write it ("16.12.2026 14:33:07").
QString BackupTimeText();

}  // namespace vx::regscan
