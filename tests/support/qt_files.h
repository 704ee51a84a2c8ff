#pragma once
// Small file fixtures in the sandbox for tests that work with Qt paths.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "tests/support/sandbox.h"

namespace vxtest {

// Writes a file below the sandbox's temp folder (folders are created); returns its path.
inline QString putFile(const QString& rel, const QByteArray& content) {
    return QString::fromStdString(
        Sandbox::current().writeFile(rel.toStdString(), content.toStdString()));
}

// A folder below the sandbox's temp folder, created with its parents.
inline QString makeFolder(const QString& rel) {
    const QString path = QString::fromStdString(Sandbox::current().tmpDir()) + "/" + rel;
    QDir().mkpath(path);
    return path;
}

// What a file holds, or "<missing>" when it cannot be read.
inline QByteArray fileContent(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace vxtest
