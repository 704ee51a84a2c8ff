// Copies of the chosen plug-ins, run by the space maker's own engines.
#include "app/frame/space_maker_plugins.h"

#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_tree.h"

namespace vx::app {

namespace vc = vx::cleaning;

TRoomMakerPlugins::TRoomMakerPlugins(const vc::TPluginTree& Tree, bool AllSelected,
                                     const vc::TMagicCleaner* MainEngine) {
    Tree.ForEach([&](vc::TPluginNode& node) {
        const vc::TPActionInfo action = node.Action();
        if (!action || node.Level() == 0 || node.StateIndex != vc::StateChecked) return;
        if (!AllSelected && action->AutoActivate != 1) return;
        // A value copy: the line lists are the copy's own, whatever the tree does meanwhile.
        actions_.push_back(std::make_unique<vc::TActionInfo>(*action));
    });
    if (MainEngine) globals_.Assign(MainEngine->GlobalVars());
}

int64_t TRoomMakerPlugins::Collect(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                                   const std::function<bool(dev_t, ino_t)>& Counted) {
    return run(true, DaysTillDelete, Now, Stop, {}, Counted);
}

int64_t TRoomMakerPlugins::Clean(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                                 const std::function<void(const QString&)>& OnAction) {
    return run(false, DaysTillDelete, Now, Stop, OnAction, {});
}

int64_t TRoomMakerPlugins::run(bool Collecting, int Days, const QDateTime& Now, const std::function<bool()>& Stop,
                               const std::function<void(const QString&)>& OnAction,
                               const std::function<bool(dev_t, ino_t)>& Counted) {
    vc::TMagicCleaner engine;
    engine.CountedElsewhere = Counted;
    engine.SetReport(Collecting);
    engine.SetCollectionMode(Collecting);
    engine.SetDaysUntilDelete(Days, vx::base::QDateTimeToDateTime(Now));
    engine.GlobalVars().Assign(globals_);
    int64_t total = 0;
    const int n = int(actions_.size());
    // Measured first to last, cleaned last to first.
    for (int k = 0; k < n; ++k) {
        if (Stop && Stop()) break;
        vc::TActionInfo* action = actions_[size_t(Collecting ? k : n - 1 - k)].get();
        try {
            engine.ParseActionItem(action, false);
        } catch (...) {
            continue;  // an action that raises frees nothing
        }
        total += engine.CollectedSize();
        if (!Collecting && OnAction) OnAction(action->ActionName);
    }
    return total;
}

}  // namespace vx::app
