#pragma once
// The plug-in step of a space-maker run: copies of the chosen plug-in records and of the main
// engine's global variables, made on the main thread, run by engines of the passes' own (no
// owner, no events), so a reload of the plug-in tree or a run of the main engine never meets them.
#include <memory>
#include <vector>

#include "base/string_list.h"
#include "cleaning/action_info.h"
#include "filetools/space_maker.h"

namespace vx::cleaning {
class TPluginTree;
class TMagicCleaner;
}  // namespace vx::cleaning

namespace vx::app {

class TRoomMakerPlugins : public vx::filetools::IRoomMakerPlugins {
public:
    // Checked plug-in nodes below the roots, in tree order: all of them with AllSelected, else
    // those whose record is activated by default. Globals from the main window's engine.
    TRoomMakerPlugins(const vx::cleaning::TPluginTree& Tree, bool AllSelected,
                      const vx::cleaning::TMagicCleaner* MainEngine);

    bool Empty() const override { return actions_.empty(); }
    int Count() const { return int(actions_.size()); }
    const vx::cleaning::TActionInfo& Action(int i) const { return *actions_[size_t(i)]; }
    int64_t Collect(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                    const std::function<bool(dev_t, ino_t)>& Counted = {}) override;
    int64_t Clean(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                  const std::function<void(const QString&)>& OnAction) override;

private:
    int64_t run(bool Collecting, int Days, const QDateTime& Now, const std::function<bool()>& Stop,
                const std::function<void(const QString&)>& OnAction,
                const std::function<bool(dev_t, ino_t)>& Counted);

    std::vector<std::unique_ptr<vx::cleaning::TActionInfo>> actions_;
    vx::base::TStringList globals_;
};

}  // namespace vx::app
