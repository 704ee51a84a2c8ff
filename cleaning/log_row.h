#pragma once
// A logbook row as the plug-in runs and special functions write it: text, image of the logbook's
// list (-1 none) and kind (0 plain, 1 warning, 2 error).
#include <QString>

#include <functional>

namespace vx::cleaning {

using TLogRow = std::function<void(const QString& Text, int ImageIndex, int Kind)>;

constexpr int LogKindPlain = 0;
constexpr int LogKindError = 2;

}  // namespace vx::cleaning
