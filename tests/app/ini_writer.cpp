// Plays another program of the suite that keeps its own keys in Rirozere.ini: writes Count keys
// "<Section>/K<i>", each as a write of its own (lock, read, change, replace).
// Usage: app_ini_writer <file> <section> <count>
#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "base/profile_ini_file.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    vx::base::TProfileIniFile ini(QString::fromLocal8Bit(argv[1]));
    const QString section = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    try {
        for (int i = 0; i < count; ++i)
            ini.WriteInteger(section, QStringLiteral("K%1").arg(i), i);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
