#pragma once
// uPluginIDConsts: the Windows disk clean-up handlers that the cleaning action "SAGE_" + index runs;
// Key names the handler's key below the system's VolumeCaches key. The last entry stands for all.
#include <QString>

#include <array>
#include <cstdint>

namespace vx::base {

struct TPluginIdEntry {
    int32_t Id;
    const char* Key;
    const char* Caption;  // UTF-8, German
    QString CaptionText() const { return QString::fromUtf8(Caption); }
};

constexpr int PluginIdCount = 17;
extern const std::array<TPluginIdEntry, PluginIdCount> PluginIdTable;

}  // namespace vx::base
