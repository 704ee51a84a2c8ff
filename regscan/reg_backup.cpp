#include "regscan/reg_backup.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_save.h"

namespace vx::regscan {

namespace {
const QString kRoot = QStringLiteral("Direruri7");
const QString kElement = QStringLiteral("ELEMENT");
const QString kItem = QStringLiteral("ITEM");

bool isHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void put(QByteArray& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

QVector<uint16_t> unitsOf(const QString& Text) {
    QVector<uint16_t> units(Text.size());
    for (int i = 0; i < Text.size(); ++i) units[i] = Text.at(i).unicode();
    return units;
}

QString textOf(const QVector<uint16_t>& Units) {
    QString text(Units.size(), Qt::Uninitialized);
    for (int i = 0; i < Units.size(); ++i) text[i] = QChar(Units[i]);
    return text;
}
}  // namespace

QByteArray UnitsToUtf8(const QVector<uint16_t>& Units) {
    QByteArray out;
    out.reserve(Units.size() * 3);
    for (int i = 0; i < Units.size(); ++i) {
        const uint16_t u = Units[i];
        if (isHigh(u) && i + 1 < Units.size() && isLow(Units[i + 1])) {
            put(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(Units[i + 1]) - 0xDC00));
            ++i;
        } else {
            put(out, u);
        }
    }
    return out;
}

QVector<uint16_t> Utf8ToUnits(const QByteArray& Utf8) {
    QVector<uint16_t> units;
    units.reserve(Utf8.size());
    const auto* b = reinterpret_cast<const unsigned char*>(Utf8.constData());
    const int n = int(Utf8.size());
    const auto cont = [&](int at) { return at < n && (b[at] & 0xC0) == 0x80; };
    for (int i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            units.append(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
            units.append(uint16_t(((c & 0x1F) << 6) | (b[i + 1] & 0x3F)));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            // Surrogates included: that is how a lone one was written.
            units.append(uint16_t(((c & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F)));
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            const uint32_t cp = ((c & 0x07u) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) |
                                (b[i + 3] & 0x3Fu);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                units.append(uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
                units.append(uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.append(0xFFFD);
            }
            i += 4;
        } else {
            units.append(0xFFFD);
            ++i;
        }
    }
    return units;
}

QString Base64Lines(const QByteArray& Bytes) {
    const QByteArray plain = Bytes.toBase64();
    QString out;
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype at = 0; at < plain.size(); at += 76) {
        if (at) out += QStringLiteral("\r\n");
        out += QString::fromLatin1(plain.mid(at, 76));
    }
    return out;
}

QByteArray FromBase64Lines(const QString& Text) {
    QByteArray compact;
    compact.reserve(Text.size());
    for (QChar c : Text)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            compact += char(c.unicode() < 0x80 ? c.unicode() : '?');
    return QByteArray::fromBase64(compact);
}

QString EncodeBackupText(const QString& Text) { return Base64Lines(UnitsToUtf8(unitsOf(Text))); }

QString DecodeBackupText(const QString& Encoded) { return textOf(Utf8ToUnits(FromBase64Lines(Encoded))); }

QString EncodeValueData(const QByteArray& Raw) {
    QVector<uint16_t> units((Raw.size() + 1) / 2);
    for (qsizetype i = 0; i < Raw.size(); ++i)
        units[i / 2] |= uint16_t(uint8_t(Raw[i])) << (i % 2 ? 8 : 0);
    return Base64Lines(UnitsToUtf8(units));
}

bool DecodeValueData(const QString& Encoded, int Length, QByteArray& Raw) {
    Raw.clear();
    if (Length < 0) return false;
    const QVector<uint16_t> units = Utf8ToUnits(FromBase64Lines(Encoded));
    if (qsizetype(units.size()) * 2 < Length) return false;
    Raw.resize(Length);
    for (int i = 0; i < Length; ++i) Raw[i] = char(i % 2 ? units[i / 2] >> 8 : units[i / 2] & 0xFF);
    return true;
}

// ---------------------------------------------------------------------------------------------

TRegBackup::TRegBackup() { Reset(); }

void TRegBackup::Reset() {
    doc_ = QDomDocument();
    doc_.appendChild(doc_.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    doc_.appendChild(doc_.createElement(kRoot));
    loaded_ = true;
    loadError_.clear();
}

void TRegBackup::Load(const QString& FileName) {
    Reset();
    struct stat st {};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0 && errno == ENOENT) return;
    // From here on the file is there: whatever goes wrong, it is not ours to replace.
    loaded_ = false;
    doc_ = QDomDocument();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        loadError_ = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        loadError_ = file.errorString();
        return;
    }
    QString message;
    int line = 0, column = 0;
    if (!doc_.setContent(bytes, &message, &line, &column)) {
        loadError_ = QStringLiteral("%1 (Zeile %2, Spalte %3)").arg(message).arg(line).arg(column);
        doc_ = QDomDocument();
        return;
    }
    if (doc_.documentElement().tagName() != kRoot) {
        loadError_ = QStringLiteral("kein Element %1").arg(kRoot);
        doc_ = QDomDocument();
        return;
    }
    loaded_ = true;
}

QByteArray TRegBackup::ToXml() const { return loaded_ ? doc_.toByteArray(1) : QByteArray(); }

bool TRegBackup::Save(const QString& FileName) const {
    if (!loaded_) return false;
    const QByteArray xml = ToXml();
    vx::platform::SaveOptions options;
    options.newFileToInvokingUser = true;
    return vx::platform::saveFile(QFile::encodeName(FileName).toStdString(), xml.constData(),
                                  size_t(xml.size()), options) == 0;
}

QVector<QDomElement> TRegBackup::Elements() const {
    QVector<QDomElement> out;
    if (!loaded_) return out;
    for (QDomElement e = Root().firstChildElement(kElement); !e.isNull(); e = e.nextSiblingElement(kElement))
        out.append(e);
    return out;
}

QDomElement TRegBackup::AddElement(const QString& Name, const QString& Type, const QString& Reason,
                                   const QString& Time, bool Is64Bit) {
    if (!loaded_) return {};
    QDomElement e = doc_.createElement(kElement);
    e.setAttribute(QStringLiteral("NAME"), EncodeBackupText(Name));
    e.setAttribute(QStringLiteral("TYPE"), EncodeBackupText(Type));
    e.setAttribute(QStringLiteral("REASON"), EncodeBackupText(Reason));
    e.setAttribute(QStringLiteral("TIME"), EncodeBackupText(Time));
    e.setAttribute(QStringLiteral("b64BIT"), EncodeBackupText(Is64Bit ? QStringLiteral("1") : QStringLiteral("0")));
    Root().appendChild(e);
    return e;
}

QDomElement TRegBackup::AddKeyItem(QDomElement& Element, const QString& RegKey, bool Is64Bit) {
    QDomElement item = doc_.createElement(kItem);
    item.setAttribute(QStringLiteral("REGKEY"), EncodeBackupText(RegKey));
    item.setAttribute(QStringLiteral("b64BIT"), EncodeBackupText(Is64Bit ? QStringLiteral("1") : QStringLiteral("0")));
    Element.appendChild(item);
    return item;
}

QDomElement TRegBackup::AddValueItem(QDomElement& Element, const QString& RegKey, const QString& ValueName,
                                     bool Is64Bit, bool Read, uint32_t Type, const QByteArray& Data) {
    QDomElement item = doc_.createElement(kItem);
    item.setAttribute(QStringLiteral("REGKEY"), EncodeBackupText(RegKey));
    item.setAttribute(QStringLiteral("NAME"), EncodeBackupText(ValueName));
    item.setAttribute(QStringLiteral("b64BIT"), EncodeBackupText(Is64Bit ? QStringLiteral("1") : QStringLiteral("0")));
    if (Read) {
        item.setAttribute(QStringLiteral("TYPE"), EncodeBackupText(QString::number(Type)));
        item.setAttribute(QStringLiteral("VALUE"), EncodeValueData(Data));
        item.setAttribute(QStringLiteral("VALUELEN"), EncodeBackupText(QString::number(Data.size())));
    }
    Element.appendChild(item);
    return item;
}

void TRegBackup::RemoveElement(QDomElement& Element) {
    if (!Element.isNull() && Element.parentNode() == Root()) Root().removeChild(Element);
    Element = QDomElement();
}

QString BackupAttribute(const QDomElement& Element, const QString& Name) {
    return DecodeBackupText(Element.attribute(Name));
}

QString BackupTimeText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace vx::regscan
