#include "filetools/usage_chart_entries.h"

#include <algorithm>

#include "filetools/size_text.h"

namespace vx::filetools {

std::vector<TChartEntry> ChartEntriesOf(TFolderInfo* Node) {
    std::vector<TChartEntry> out;
    if (!Node) return out;
    const auto label = [](const QString& Name, int64_t Size) {
        return QStringLiteral("%1 [%2]").arg(Name, FormatSizeText(Size, false));
    };
    if (Node->HasChildren()) {
        for (const auto& child : Node->Children()) {
            const QString name = child->InfoKind() == fikFiles ? FilesNodeCaption : child->Name();
            out.push_back({child.get(), QString(), label(name, child->Size()), child->Size()});
        }
    } else if (Node->InfoKind() == fikFiles) {
        for (const TFileEntry& f : Node->Files()) out.push_back({Node, f.Name, label(f.Name, f.Size), f.Size});
    }
    std::stable_sort(out.begin(), out.end(), [](const TChartEntry& a, const TChartEntry& b) { return a.Size > b.Size; });
    return out;
}

}  // namespace vx::filetools
