#include "app/start_switches.h"

#include <QFile>
#include <QtEndian>

#include "base/environment.h"

namespace vx::app {

TStartSwitches ParseStartSwitches(const QStringList& arguments) {
    TStartSwitches result;
    if (!arguments.isEmpty()) {
        const QString first = arguments.first().toUpper();
        if (first.trimmed() == QLatin1String("-HIDE"))
            result.ShowWindow = false;
        else if (first == QLatin1String("-SEC"))
            result.DoShowZones = true;
    }
    result.HasElevAction =
        vx::base::GetCmdLineValue(result.ElevAction, QStringLiteral("elev"), 1, arguments);
    return result;
}

bool IsPortableCopy(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4) return false;
    if (!file.seek(file.size() - 4)) return false;
    const QByteArray tail = file.read(4);
    if (tail.size() != 4) return false;
    return qFromLittleEndian<qint32>(tail.constData()) == PortableMarker;
}

bool AppendPortableMarker(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::Append)) return false;
    char bytes[4];
    qToLittleEndian<qint32>(PortableMarker, bytes);
    return file.write(bytes, 4) == 4 && file.flush();
}

}  // namespace vx::app
