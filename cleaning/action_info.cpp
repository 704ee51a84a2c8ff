#include "cleaning/action_info.h"

namespace vx::cleaning {

void DisposeActionInfo(TPActionInfo& Action) {
    TPActionInfo doomed = Action;
    Action = nullptr;
    delete doomed;
}

void DisposeTreeItemData(TTreeItemData*& Data) {
    if (!Data) return;
    TTreeItemData* doomed = Data;
    Data = nullptr;
    if (doomed->IsAction) DisposeActionInfo(doomed->Action);
    delete doomed;
}

}  // namespace vx::cleaning
