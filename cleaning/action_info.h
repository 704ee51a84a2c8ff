#pragma once
// One entry of a plug-in or catalog file as the reader hands it over: a category of the plug-in
// tree or a cleaning item with its conditions, its lines, its undo lines and its protection rules.
// The record belongs to whoever asked the reader for it; the engine converts its protection rules
// into patterns on the first run and marks it PatternMatching, so a record is never run by two
// engines at the same time.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vx::cleaning {

struct TActionInfo {
    bool Katalog = false;
    QString ActionName;
    QString Hilfe;
    int AutoActivate = 0;
    QString Parent;
    QString IconFile;
    QString PluginFileName;  // without folder
    QStringList lIndicators;
    QStringList lActions;
    QStringList lAntiIndicators;
    QStringList lAntiActions;
    QStringList lProtectionList;
    bool bAdminRequired = false;
    QString UID;
    bool PatternMatching = false;
    int ver = 5;
};
using TPActionInfo = TActionInfo*;

// Frees the record and sets the pointer to null; nothing for null.
void DisposeActionInfo(TPActionInfo& Action);

// The data of one node of the plug-in tree: a category or recycle-bin node (IsAction False) or a
// plug-in item that owns its record.
struct TTreeItemData {
    bool IsAction = false;
    int32_t ID = 0;
    TPActionInfo Action = nullptr;
};

// Disposes the node's record when it marks an action, then the block; sets the pointer to null.
void DisposeTreeItemData(TTreeItemData*& Data);

}  // namespace vx::cleaning
