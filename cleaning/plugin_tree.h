#pragma once
// The plug-in tree of the plug-ins page as a model without widgets: category roots, plug-in and
// recycle-bin nodes, each with its TTreeItemData, and the check state of every node as its own
// role (1 unchecked, 2 checked, 3 partly checked), never Qt's check state: the view draws it,
// the rules below change it. Only leaves in state 2 run.
#include <QAbstractItemModel>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cleaning/action_info.h"

namespace vx::cleaning {

// TPluginCategory: the ids of the fixed roots, and 90000 for catalogs of script plug-ins.
enum TPluginCategory : int32_t {
    pcSystem = 10000,
    pcRecycleBin = 20000,
    pcInternet = 30000,
    pcEntertainment = 40000,
    pcTweak = 50000,
    pcPhoneHome = 60000,
    pcImport = 70000,
    pcTools = 80000,
    pcScripts = 90000,
    pcApplications = 100000,
};

struct TPluginCategoryRoot {
    const char* Caption;  // UTF-8
    int ImageIndex;
    int32_t ID;
};
// The fixed roots in the order the tree is built.
const std::array<TPluginCategoryRoot, 9>& PluginCategoryRoots();

constexpr int StateUnchecked = 1;
constexpr int StateChecked = 2;
constexpr int StatePartly = 3;
constexpr int DefaultPluginImage = 8;
constexpr int RecycleBinImage = 4;
// The image of a plug-in that needs administrator rights the program does not have.
constexpr int AdminOnlyImage = 29;

struct TPluginNode {
    TPluginNode() = default;
    TPluginNode(const TPluginNode&) = delete;
    TPluginNode& operator=(const TPluginNode&) = delete;
    ~TPluginNode();  // frees the plug-in record the node owns

    QString Caption;
    int ImageIndex = -1;
    int StateIndex = StateUnchecked;
    TTreeItemData Data;
    QString DriveRoot;  // a recycle-bin node: the mount point of its drive, with a trailing "/"
    // An administrator's plug-in shown to a user who is none: greyed, and never checked by a
    // click, a selection or a profile.
    bool Locked = false;
    TPluginNode* Parent = nullptr;
    std::vector<std::unique_ptr<TPluginNode>> Children;

    int Level() const;
    bool HasChildren() const { return !Children.empty(); }
    // The plug-in record of a plug-in node; null for categories and recycle bins.
    TPActionInfo Action() const { return Data.IsAction ? Data.Action : nullptr; }
};

class TPluginTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { StateRole = Qt::UserRole + 1, ImageIndexRole, IdRole, IsActionRole };

    explicit TPluginTree(QObject* parent = nullptr);
    ~TPluginTree() override;

    // ---- the model ----
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex IndexOf(const TPluginNode* Node) const;
    TPluginNode* NodeOf(const QModelIndex& Index) const;

    // ---- structure ----
    int RootCount() const { return int(roots_.size()); }
    TPluginNode* Root(int i) const { return roots_[size_t(i)].get(); }
    // A root as the last one, or before the first.
    TPluginNode* AddRoot(const QString& Caption, int ImageIndex, int32_t ID, bool First = false);
    // A child as the parent's last; the node owns Data's record from now on.
    TPluginNode* AddChild(TPluginNode* Parent, const QString& Caption, int ImageIndex,
                          const TTreeItemData& Data);
    // Every node goes (their records with them).
    void Clear();
    // ClearPluginTree: every node below the roots goes, the roots become unchecked.
    void ClearPluginTree();
    // While the tree is rebuilt, views see one reset instead of each node.
    void BeginRebuild();
    void EndRebuild();
    TPluginNode* FindRootNodeByID(int32_t ID) const;
    // Depth-first order: a root, its children in order, the next root.
    TPluginNode* First() const;
    TPluginNode* Last() const;
    TPluginNode* Next(const TPluginNode* Node) const;
    TPluginNode* Previous(const TPluginNode* Node) const;
    void ForEach(const std::function<void(TPluginNode&)>& Visit) const;
    // A child of Parent (a root when null) with exactly this caption.
    TPluginNode* ChildByCaption(const TPluginNode* Parent, const QString& Caption) const;

    // ---- check states ----
    void SetState(TPluginNode* Node, int State);
    // A click on the node's state image. Empty, or the message the click shows instead (the
    // "Tweak" and script categories).
    QString ClickState(TPluginNode* Node);
    // UpdatePluginGroupStates: a root is 2 when it has children and all are checked, 1 when it
    // has none or none is checked, else 3.
    void UpdatePluginGroupStates();
    // ApplyDefaultPluginSelection: plug-ins by their AutoActivate; recycle bins keep their state.
    void ApplyDefaultPluginSelection();
    // SelectPluginsByText: plug-ins whose name holds SubText (any case) get state 2 (Check) or 1;
    // with Check and not KeepOthers every other plug-in is unchecked; then the group states.
    void SelectPluginsByText(const QString& SubText, bool Check, bool KeepOthers);
    // SetAllTreeNodesState: every node, roots included.
    void SetAllTreeNodesState(bool Checked);
    // InvertTreeSelection: a root 2 <-> 1 (3 stays); each direct child 2 -> 1, else -> 2.
    void InvertTreeSelection();
    // CountTreeNodes: Level -1 counts all nodes (Checked 0); else the nodes on that level and in
    // Checked how many of them are in state 2.
    int CountTreeNodes(int Level, int& Checked) const;
    // The states of all nodes in tree order, and back (a snapshot of the same tree).
    std::vector<int> States() const;
    void SetStates(const std::vector<int>& States);

private:
    struct Bulk;
    void stateChanged(TPluginNode* Node);
    void allStatesChanged();
    void setStateQuiet(TPluginNode* Node, int State) { Node->StateIndex = Node->Locked ? StateUnchecked : State; }
    // Whether every child that can be checked is (a category of locked plug-ins only has none).
    static bool allChildrenChecked(const TPluginNode* Node, bool* Any = nullptr);
    std::vector<std::unique_ptr<TPluginNode>>& siblingsOf(const TPluginNode* Node);
    const std::vector<std::unique_ptr<TPluginNode>>& siblingsOf(const TPluginNode* Node) const;

    std::vector<std::unique_ptr<TPluginNode>> roots_;
    int bulk_ = 0;
    bool rebuilding_ = false;
};

// The category messages of a click.
QString TweakCategoryMessage(const QString& Caption);
QString ScriptCategoryMessage(const QString& Caption);

// TSearchRecord and the search of the plug-ins page.
struct TSearchRecord {
    QString Text;
    QString TextRAW;
    bool CaseSensitive = false;
    bool Wild = false;
    bool WholeWord = false;
    bool DialogBasedSearch = false;
};
// MatchSearchText: the 1-based position of the search text in Text; -1 (or 0) for no match.
int MatchSearchText(const TSearchRecord& Search, const QString& Text);
// SearchPluginTree: the next node after (Forward) or before Selected that matches, or the first
// from the tree's start (FromStart); with InScript a plug-in also matches by its action lines.
// Null when none matches.
TPluginNode* SearchPluginTree(const TPluginTree& Tree, const TSearchRecord& Search,
                              const TPluginNode* Selected, bool FromStart, bool Forward,
                              bool InScript);

}  // namespace vx::cleaning
