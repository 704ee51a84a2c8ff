#include "cleaning/user_assist.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include "base/registry.h"
#include "base/signed_archive.h"
#include "base/text_utils.h"
#include "platform/shell_folders.h"

namespace vx::cleaning {

QString DecodeRot13(const QString& Text) {
    QString out = Text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z') c = QChar(ushort('A' + (u - 'A' + 13) % 26));
        else if (u >= 'a' && u <= 'z') c = QChar(ushort('a' + (u - 'a' + 13) % 26));
    }
    return out;
}

QString UserAssistDisplayName(const QString& Decoded) {
    QString name = Decoded;
    if (name.contains(QLatin1String("UEME_")))
        name = vx::base::CopyAfterOrEmpty(name, QStringLiteral(":"));
    const int brace = name.indexOf(QLatin1String("}\\"));
    if (brace >= 0) name = name.mid(brace + 2);
    return name;
}

QStringList UserAssistKeys(vx::base::TOsEnum Os) {
    const QString base =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\%1\\Count");
    QStringList keys = {base.arg(QStringLiteral("{5E6AB780-7743-11CF-A12B-00AA004AE837}")),
                        base.arg(QStringLiteral("{75048700-EF1F-11D0-9888-006097DEACF9}")),
                        base.arg(QStringLiteral("{0D6D4F41-2994-4BA0-8FEF-620E43CD2812}"))};
    if (Os >= vx::base::osWin7 && Os <= vx::base::osWin10)
        keys << base.arg(QStringLiteral("{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}"))
             << base.arg(QStringLiteral("{F4E57C4B-2036-45F0-A9AB-443BCFE33D9F}"));
    return keys;
}

QStringList ReadUserAssistNames(vx::base::TOsEnum Os) {
    QStringList names;
    for (const QString& key : UserAssistKeys(Os)) {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(key)) continue;
        names << reg.GetValueNames();
        reg.CloseKey();
    }
    return names;
}

QString RecentlyUsedFile() {
    const std::string dataHome =
        vx::platform::locationPath(vx::platform::FolderLocation::DataHome);
    if (dataHome.empty()) return {};
    return QFile::decodeName(dataHome.c_str()) + QStringLiteral("/recently-used.xbel");
}

QStringList ReadRecentApplications(const QString& XbelFile) {
    QStringList apps;
    if (XbelFile.isEmpty()) return apps;
    const QByteArray text = vx::base::ReadFileNoFollow(XbelFile);
    QSet<QString> seen;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() != QLatin1String("application")) continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString().trimmed();
        QString exec = xml.attributes().value(QLatin1String("exec")).toString().trimmed();
        // The command is stored quoted ('gedit %u'); the program is its first word.
        exec.remove(QLatin1Char('\''));
        exec.remove(QLatin1Char('"'));
        const QString program = exec.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty() && program.isEmpty()) continue;
        const QString entry = program.isEmpty() || program == name
                                  ? (name.isEmpty() ? program : name)
                                  : QStringLiteral("%1 (%2)").arg(name.isEmpty() ? program : name, program);
        if (seen.contains(entry)) continue;
        seen.insert(entry);
        apps << entry;
    }
    return apps;
}

bool DecodeUserAssistData(QStringList& Data,
                          const std::function<bool(int, const QString&, int)>& Step) {
    const int count = int(Data.size());
    for (int index = count - 1; index >= 0; --index) {
        const QString shown = UserAssistDisplayName(DecodeRot13(Data[index]));
        if (shown.isEmpty()) Data.removeAt(index);
        else Data[index] = shown;
        // The walk runs downwards, but what the user reads is how much is done.
        if (Step && !Step(index, shown, int(qint64(count - index) * 100 / count))) return false;
    }
    return true;
}

QStringList FilterUserAssist(const QStringList& Data, const QString& Filter) {
    if (Filter.isEmpty()) return Data;
    return Data.filter(Filter, Qt::CaseInsensitive);
}

}  // namespace vx::cleaning
