// The INI files of the suite (Rirozere.ini, the zone file, profiles) as the settings read them.
#include <exception>

#include "base/profile_ini_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        vx::base::TProfileIniFile file(QString::fromStdString(vxfuzz::asFile("Rirozere.ini", data, size)));
        for (const QString& section : file.ReadSections())
            for (const QString& key : file.ReadSection(section)) {
                file.ReadString(section, key, QString());
                file.ReadInteger(section, key, 0);
                file.TryReadDateTime(section, key);
            }
    } catch (const std::exception&) {
    }
    return 0;
}
