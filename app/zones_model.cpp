#include "app/zones_model.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "base/code_pages.h"
#include "base/profile_ini_file.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::app {

using vx::base::TextEncoding;
using vx::base::TStringList;

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool startsWithBom(const QByteArray& bytes) {
    return bytes.startsWith(kUtf8Bom) || bytes.startsWith(QByteArrayView("\xFF\xFE", 2)) ||
           bytes.startsWith(QByteArrayView("\xFE\xFF", 2));
}

// Windows-1252 where that reads back as the same text, else UTF-8 with a mark: nothing the
// suite writes is left to guessing.
QByteArray encodeUnmarked(const QString& text) {
    if (vx::base::canEncodeCodePage(vx::base::CodePage::Ansi1252, text)) {
        const QByteArray bytes = vx::base::toAnsi(text);
        if (TStringList::decodeText(bytes, TextEncoding::Auto) == text) return bytes;
    }
    return kUtf8Bom + text.toUtf8();
}

QString errorFor(const QString& file, int error) {
    return QStringLiteral("In %1 kann nicht geschrieben werden: %2")
        .arg(file, QString::fromLocal8Bit(vx::platform::errorText(error).c_str()));
}

int writeWhole(const QString& file, const QByteArray& bytes) {
    vx::platform::SaveOptions options;
    options.newFileToInvokingUser = true;  // an elevated run writes the user's files for the user
    return vx::platform::saveFile(QFile::encodeName(file).toStdString(), bytes.constData(),
                                  size_t(bytes.size()), options);
}

// Removes the file when it is there; a missing file is no error.
int removeFile(const QString& file) {
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(QFile::encodeName(file).toStdString(), entry))
        return errno == ENOENT ? 0 : errno;
    struct stat st {};
    if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    const int error =
        vx::platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino);
    return error == ENOENT ? 0 : error;
}

bool readWhole(const QString& file, QByteArray& bytes) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return false;
    bytes = in.readAll();
    return true;
}

bool loadList(const QString& file, TExceptionList& list) {
    QByteArray bytes;
    if (file.isEmpty() || !QFileInfo(file).isFile() || !readWhole(file, bytes)) return false;
    list = TZoneList::DecodeList(bytes);
    return true;
}

// Where the set that begins at `at` ("[") ends, or -1 when it is not closed. The first character
// of a set (after "!") belongs to it even when it is "]", as the monitor's matcher reads it.
qsizetype setEnd(const QString& mask, qsizetype at) {
    qsizetype j = at + 1;
    if (j < mask.size() && mask[j] == QLatin1Char('!')) ++j;
    bool first = true;
    while (j < mask.size() && (mask[j] != QLatin1Char(']') || first)) {
        first = false;
        ++j;
    }
    return j < mask.size() ? j : -1;
}

}  // namespace

QString TZoneEntry::Folder() const {
    return Zone.left(Zone.lastIndexOf(QLatin1Char('/')) + 1);
}
QString TZoneEntry::Mask() const {
    return Zone.mid(Zone.lastIndexOf(QLatin1Char('/')) + 1);
}

void TZoneList::SetFiles(const QString& ZoneFileName, const QString& IgnoreFileName,
                         const QString& IgnoreAppName) {
    zoneFile_ = ZoneFileName;
    ignoreFile_ = IgnoreFileName;
    ignoreApp_ = IgnoreAppName;
}

bool TZoneList::ReadZoneFile(const QString& FileName, QStringList& Descriptions, QStringList& Zones,
                             QList<int>& Indexes) {
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
    vx::base::TProfileIniFile ini(FileName);
    for (const QString& section : ini.ReadSections()) {
        Descriptions << ini.ReadString(section, QStringLiteral("Description"), QString());
        Zones << ini.ReadString(section, QStringLiteral("Zone"), QString());
        Indexes << ini.ReadInteger(section, QStringLiteral("Idx"), UserZoneImageIndex);
    }
    return true;
}

bool TZoneList::Load() {
    QStringList descriptions, zones;
    QList<int> indexes;
    const bool read = ReadZoneFile(zoneFile_, descriptions, zones, indexes);
    if (read) {
        zones_.clear();
        for (qsizetype i = 0; i < zones.size(); ++i)
            zones_.append({descriptions[i], zones[i], indexes[i]});
    }
    loadList(ignoreFile_, files_);
    loadList(ignoreApp_, apps_);
    return read;
}

bool TZoneList::Save(const QString& FileName, QString* ErrorText) const {
    QStringList errors;
    const auto store = [&](const QString& file, bool empty, const QByteArray& bytes) {
        if (file.isEmpty()) return;
        const int error = empty ? removeFile(file) : writeWhole(file, bytes);
        if (error != 0) errors << errorFor(file, error);
    };
    QString ini;
    for (qsizetype i = 0; i < zones_.size(); ++i) {
        const TZoneEntry& zone = zones_[i];
        // One pass: a "%" in a description or path stays as written.
        ini += QStringLiteral("[%1]\r\nDescription=%2\r\nZone=%3\r\nIdx=%4\r\n")
                   .arg(QString::number(i), oneLine(zone.Description), oneLine(zone.Zone),
                        QString::number(zone.Idx));
    }
    store(FileName, zones_.isEmpty(), encodeUnmarked(ini));
    store(ignoreFile_, files_.Items.isEmpty(), EncodeList(files_));
    store(ignoreApp_, apps_.Items.isEmpty(), EncodeList(apps_));
    if (ErrorText) *ErrorText = errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

QString TZoneList::MakeZonePath(const QString& Folder, const QString& Mask) {
    QString path = Folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + Mask;
}

QString TZoneList::DisplayLine(const TZoneEntry& Zone) {
    return QStringLiteral("<b>%1</b><br><IMG src=\"idx:%2\" align=\"middle\">%3")
        .arg(Zone.Description.toHtmlEscaped(), QString::number(Zone.Idx),
             Zone.Zone.toHtmlEscaped());
}

bool TZoneList::Contains(const TZoneEntry& Zone) const {
    for (const TZoneEntry& z : zones_)
        if (z.Idx == Zone.Idx &&
            z.Description.compare(Zone.Description, Qt::CaseInsensitive) == 0 &&
            z.Zone.compare(Zone.Zone, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TZoneList::AddZone(const QString& Description, const QString& Folder, const QString& Mask,
                        int ImageIndex) {
    const TZoneEntry zone{oneLine(Description), MakeZonePath(Folder, Mask), ImageIndex};
    if (hasLineBreak(zone.Zone) || Contains(zone)) return false;
    zones_.append(zone);
    return true;
}

bool TZoneList::ReplaceZone(int Index, const QString& Description, const QString& Folder,
                            const QString& Mask) {
    const QString path = MakeZonePath(Folder, Mask);
    if (Index < 0 || Index >= zones_.size() || hasLineBreak(path)) return false;
    zones_[Index].Description = oneLine(Description);
    zones_[Index].Zone = path;
    return true;
}

bool TZoneList::DeleteZone(int Index) {
    if (Index < 0 || Index >= zones_.size()) return false;
    zones_.removeAt(Index);
    return true;
}

bool TZoneList::AddAppException(const QString& ChosenFile, const QString& PartialName) {
    const QString taken =
        !ChosenFile.isEmpty() && QFileInfo(ChosenFile).isFile() ? ChosenFile : PartialName;
    const QString name = taken.mid(taken.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || hasLineBreak(name) || apps_.Items.contains(name, Qt::CaseInsensitive))
        return false;
    apps_.Items << name;
    return true;
}

bool TZoneList::AddFileException(const QString& Text) {
    const QString entry = Text.trimmed();
    if (entry.isEmpty() || hasLineBreak(entry)) return false;
    if (!QFileInfo(entry).isFile() && !IsValidFileMask(entry)) return false;
    if (files_.Items.contains(entry, Qt::CaseInsensitive)) return false;
    files_.Items << entry;
    return true;
}

bool TZoneList::DeleteException(TExceptionList& List, int Index) {
    if (Index < 0 || Index >= List.Items.size()) return false;
    List.Items.removeAt(Index);
    return true;
}

bool TZoneList::IsValidFileMask(const QString& Mask) {
    for (qsizetype i = 0; i < Mask.size(); ++i) {
        if (Mask[i] != QLatin1Char('[')) continue;
        const qsizetype end = setEnd(Mask, i);
        if (end < 0) return false;
        i = end;
    }
    return true;
}

QByteArray TZoneList::EncodeList(const TExceptionList& List) {
    QString text;
    for (const QString& item : List.Items) text += item + QStringLiteral("\r\n");
    if (List.ReadWithBom) return TStringList::encodeText(text, List.Encoding, true);
    return encodeUnmarked(text);
}

TExceptionList TZoneList::DecodeList(const QByteArray& Bytes) {
    TExceptionList list;
    TextEncoding found = TextEncoding::Ansi;
    TStringList lines;
    lines.SetText(TStringList::decodeText(Bytes, TextEncoding::Auto, &found));
    list.Items = lines.ToQStringList();
    list.ReadWithBom = startsWithBom(Bytes);
    if (list.ReadWithBom) list.Encoding = found;
    return list;
}

}  // namespace vx::app
