#include "filetools/dban_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::filetools {

const QString DbanMissingText =
    QStringLiteral("Die notwendigen Dateien für die Installation von DBAN wurden nicht gefunden!");
const QString DbanChooseQuestionText = QStringLiteral(
    "Möchten Sie DBAN in der aktuellen Version 2.2 (Betaversion) oder die stabile Version 1 "
    "nutzen?");

QString DbanImagePath(const QString& ProgramFolder, bool Version2) {
    const QString path =
        QDir(ProgramFolder).filePath(Version2 ? QStringLiteral("DBAN2/dban-2.2.6_i586.iso")
                                              : QStringLiteral("DBAN/dban-1.0.7_i386.iso"));
    return QFileInfo(path).isFile() ? path : QString();
}

bool CopyDbanImage(const QString& Image, const QString& Folder, QString* Error) {
    QFile in(Image);
    if (!in.open(QIODevice::ReadOnly)) {
        if (Error) *Error = in.errorString();
        return false;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (Error) *Error = in.errorString();
        return false;
    }
    const QString target = QDir(Folder).filePath(QStringLiteral("dban.iso"));
    const int err = vx::platform::saveFile(QFile::encodeName(target).toStdString(), data.constData(),
                                           size_t(data.size()));
    if (err != 0) {
        if (Error) *Error = QString::fromStdString(vx::platform::errorText(err));
        return false;
    }
    return true;
}

}  // namespace vx::filetools
