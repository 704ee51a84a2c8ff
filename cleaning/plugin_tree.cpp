#include "cleaning/plugin_tree.h"

namespace vx::cleaning {

const std::array<TPluginCategoryRoot, 9>& PluginCategoryRoots() {
    static const std::array<TPluginCategoryRoot, 9> roots = {{
        {"System", 3, pcSystem},
        {"Papierkorb", 4, pcRecycleBin},
        {"Internet", 6, pcInternet},
        {"Unterhaltung", 7, pcEntertainment},
        {"Tweak", 22, pcTweak},
        {"Phone Home", 23, pcPhoneHome},
        {"Werkzeuge", 25, pcTools},
        {"Anwendungen", 33, pcApplications},
        {"Import", 5, pcImport},
    }};
    return roots;
}

QString TweakCategoryMessage(const QString& Caption) {
    return QStringLiteral("Die Kategorie %1 enthält Plugins, die Funktionen <br>an- und abschalten. "
                          "Sie sollten daher Plugins einzeln <br>auswählen und möglichst nicht "
                          "automatisch ausführen!")
        .arg(Caption);
}

QString ScriptCategoryMessage(const QString& Caption) {
    return QStringLiteral("Die Kategorie %1 enthält Script Plugins, die teilweise sehr komplexe "
                          "Aufgaben ausführen und mit dem Nuter interagieren. Sie sollten diese "
                          "Plugins daher möglichst nur einzeln ausführen!")
        .arg(Caption);
}

TPluginNode::~TPluginNode() {
    // The node owns its plug-in record; freeing it must not end the tree's teardown.
    try {
        if (Data.IsAction) DisposeActionInfo(Data.Action);
    } catch (...) {
    }
}

int TPluginNode::Level() const {
    int level = 0;
    for (const TPluginNode* p = Parent; p; p = p->Parent) ++level;
    return level;
}

namespace {

int rowIn(const std::vector<std::unique_ptr<TPluginNode>>& siblings, const TPluginNode* node) {
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return int(i);
    return -1;
}

// Contained the way the page compares names: an empty text is contained in nothing.
bool containsText(const QString& haystack, const QString& needle) {
    return !needle.isEmpty() && haystack.contains(needle, Qt::CaseInsensitive);
}

QString upperAscii(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return text;
}

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

}  // namespace

// A group of state changes: views hear of them once, at the end of the outermost group.
struct TPluginTree::Bulk {
    explicit Bulk(TPluginTree& t) : tree(t) { ++tree.bulk_; }
    ~Bulk() {
        if (--tree.bulk_ == 0) tree.allStatesChanged();
    }
    TPluginTree& tree;
};

TPluginTree::TPluginTree(QObject* parent) : QAbstractItemModel(parent) {}

TPluginTree::~TPluginTree() = default;

// ---- the model

std::vector<std::unique_ptr<TPluginNode>>& TPluginTree::siblingsOf(const TPluginNode* Node) {
    return Node->Parent ? Node->Parent->Children : roots_;
}

const std::vector<std::unique_ptr<TPluginNode>>& TPluginTree::siblingsOf(const TPluginNode* Node) const {
    return Node->Parent ? Node->Parent->Children : roots_;
}

QModelIndex TPluginTree::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const auto& list = parent.isValid() ? NodeOf(parent)->Children : roots_;
    if (row >= int(list.size())) return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex TPluginTree::parent(const QModelIndex& child) const {
    const TPluginNode* node = NodeOf(child);
    if (!node || !node->Parent) return {};
    return IndexOf(node->Parent);
}

int TPluginTree::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(roots_.size());
    if (parent.column() != 0) return 0;
    return int(NodeOf(parent)->Children.size());
}

int TPluginTree::columnCount(const QModelIndex&) const { return 1; }

QVariant TPluginTree::data(const QModelIndex& index, int role) const {
    const TPluginNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole: return node->Caption;
    case StateRole: return node->StateIndex;
    case ImageIndexRole: return node->ImageIndex;
    case IdRole: return node->Data.ID;
    case IsActionRole: return node->Data.IsAction;
    case Qt::ToolTipRole:
        return node->Locked ? QStringLiteral("Nur mit Administratorrechten ausführbar") : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TPluginTree::flags(const QModelIndex& index) const {
    // Read-only; the check state is no Qt check state, so the view never toggles it by itself. A
    // locked plug-in is drawn greyed.
    const TPluginNode* node = NodeOf(index);
    if (!node) return Qt::NoItemFlags;
    return node->Locked ? Qt::ItemIsSelectable : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TPluginTree::allChildrenChecked(const TPluginNode* Node, bool* Any) {
    bool all = true, any = false, open = false;
    for (const auto& child : Node->Children) {
        if (child->Locked) continue;
        open = true;
        all &= child->StateIndex == StateChecked;
        any |= child->StateIndex == StateChecked;
    }
    if (Any) *Any = any;
    return open && all;
}

QModelIndex TPluginTree::IndexOf(const TPluginNode* Node) const {
    if (!Node) return {};
    const int row = rowIn(siblingsOf(Node), Node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TPluginNode*>(Node));
}

TPluginNode* TPluginTree::NodeOf(const QModelIndex& Index) const {
    return Index.isValid() ? static_cast<TPluginNode*>(Index.internalPointer()) : nullptr;
}

// ---- structure

TPluginNode* TPluginTree::AddRoot(const QString& Caption, int ImageIndex, int32_t ID, bool First) {
    auto node = std::make_unique<TPluginNode>();
    node->Caption = Caption;
    node->ImageIndex = ImageIndex;
    node->Data = {false, ID, nullptr};
    TPluginNode* added = node.get();
    const int row = First ? 0 : int(roots_.size());
    if (!rebuilding_) beginInsertRows(QModelIndex(), row, row);
    roots_.insert(roots_.begin() + row, std::move(node));
    if (!rebuilding_) endInsertRows();
    return added;
}

TPluginNode* TPluginTree::AddChild(TPluginNode* Parent, const QString& Caption, int ImageIndex,
                                   const TTreeItemData& Data) {
    auto node = std::make_unique<TPluginNode>();
    node->Caption = Caption;
    node->ImageIndex = ImageIndex;
    node->Data = Data;
    node->Parent = Parent;
    TPluginNode* added = node.get();
    const int row = int(Parent->Children.size());
    if (!rebuilding_) beginInsertRows(IndexOf(Parent), row, row);
    Parent->Children.push_back(std::move(node));
    if (!rebuilding_) endInsertRows();
    return added;
}

void TPluginTree::Clear() {
    if (!rebuilding_) beginResetModel();
    roots_.clear();
    if (!rebuilding_) endResetModel();
}

void TPluginTree::ClearPluginTree() {
    if (!rebuilding_) beginResetModel();
    for (auto& root : roots_) {
        root->Children.clear();
        root->StateIndex = StateUnchecked;
    }
    if (!rebuilding_) endResetModel();
}

void TPluginTree::BeginRebuild() {
    if (rebuilding_) return;
    beginResetModel();
    rebuilding_ = true;
}

void TPluginTree::EndRebuild() {
    if (!rebuilding_) return;
    rebuilding_ = false;
    endResetModel();
}

TPluginNode* TPluginTree::FindRootNodeByID(int32_t ID) const {
    for (const auto& root : roots_)
        if (root->Data.ID == ID) return root.get();
    return nullptr;
}

TPluginNode* TPluginTree::First() const { return roots_.empty() ? nullptr : roots_.front().get(); }

TPluginNode* TPluginTree::Last() const {
    if (roots_.empty()) return nullptr;
    TPluginNode* node = roots_.back().get();
    while (node->HasChildren()) node = node->Children.back().get();
    return node;
}

TPluginNode* TPluginTree::Next(const TPluginNode* Node) const {
    if (!Node) return nullptr;
    if (Node->HasChildren()) return Node->Children.front().get();
    for (const TPluginNode* n = Node; n; n = n->Parent) {
        const auto& siblings = siblingsOf(n);
        const int row = rowIn(siblings, n);
        if (row + 1 < int(siblings.size())) return siblings[size_t(row + 1)].get();
    }
    return nullptr;
}

TPluginNode* TPluginTree::Previous(const TPluginNode* Node) const {
    if (!Node) return nullptr;
    const auto& siblings = siblingsOf(Node);
    const int row = rowIn(siblings, Node);
    if (row <= 0) return Node->Parent;
    TPluginNode* node = siblings[size_t(row - 1)].get();
    while (node->HasChildren()) node = node->Children.back().get();
    return node;
}

namespace {
void visitAll(const std::vector<std::unique_ptr<TPluginNode>>& nodes,
              const std::function<void(TPluginNode&)>& Visit) {
    for (const auto& node : nodes) {
        Visit(*node);
        visitAll(node->Children, Visit);
    }
}
}  // namespace

void TPluginTree::ForEach(const std::function<void(TPluginNode&)>& Visit) const { visitAll(roots_, Visit); }

TPluginNode* TPluginTree::ChildByCaption(const TPluginNode* Parent, const QString& Caption) const {
    for (const auto& node : Parent ? Parent->Children : roots_)
        if (node->Caption == Caption) return node.get();
    return nullptr;
}

// ---- check states

void TPluginTree::stateChanged(TPluginNode* Node) {
    if (bulk_ > 0 || rebuilding_) return;
    const QModelIndex at = IndexOf(Node);
    emit dataChanged(at, at, {StateRole});
}

void TPluginTree::allStatesChanged() {
    if (rebuilding_ || roots_.empty()) return;
    emit dataChanged(index(0, 0), index(int(roots_.size()) - 1, 0), {StateRole});
    ForEach([this](TPluginNode& node) {
        if (!node.HasChildren()) return;
        const QModelIndex parent = IndexOf(&node);
        emit dataChanged(index(0, 0, parent), index(int(node.Children.size()) - 1, 0, parent), {StateRole});
    });
}

void TPluginTree::SetState(TPluginNode* Node, int State) {
    if (Node && Node->Locked) State = StateUnchecked;
    if (!Node || Node->StateIndex == State) return;
    Node->StateIndex = State;
    stateChanged(Node);
}

QString TPluginTree::ClickState(TPluginNode* Node) {
    if (!Node || Node->Locked) return {};
    Bulk bulk(*this);
    const auto setDescendants = [this](TPluginNode* n, int state) {
        std::vector<TPluginNode*> open{n};
        while (!open.empty()) {
            TPluginNode* p = open.back();
            open.pop_back();
            for (auto& c : p->Children) {
                setStateQuiet(c.get(), state);
                open.push_back(c.get());
            }
        }
    };
    TPluginNode* parent = Node->Parent;
    if (Node->StateIndex == StateChecked || Node->StateIndex == StatePartly) {
        setStateQuiet(Node, StateUnchecked);
        if (Node->HasChildren()) {
            setDescendants(Node, StateUnchecked);
        } else if (parent) {
            bool anyChecked = false;
            for (const auto& s : parent->Children) anyChecked |= s->StateIndex == StateChecked;
            setStateQuiet(parent, anyChecked ? StatePartly : StateUnchecked);
        }
        return {};
    }
    if (!parent && Node->Data.ID == pcTweak) return TweakCategoryMessage(Node->Caption);
    if (!parent && Node->Data.ID == pcScripts) return ScriptCategoryMessage(Node->Caption);
    setStateQuiet(Node, StateChecked);
    if (Node->HasChildren()) {
        setDescendants(Node, StateChecked);
    } else if (parent) {
        if (parent->Data.ID == pcTweak) return TweakCategoryMessage(Node->Caption);
        if (parent->Data.ID == pcScripts) return ScriptCategoryMessage(Node->Caption);
        setStateQuiet(parent, allChildrenChecked(parent) ? StateChecked : StatePartly);
    }
    return {};
}

void TPluginTree::UpdatePluginGroupStates() {
    Bulk bulk(*this);
    for (auto& root : roots_) {
        bool any = false;
        const bool all = allChildrenChecked(root.get(), &any);
        setStateQuiet(root.get(), all ? StateChecked : any ? StatePartly : StateUnchecked);
    }
}

void TPluginTree::ApplyDefaultPluginSelection() {
    Bulk bulk(*this);
    ForEach([this](TPluginNode& node) {
        if (node.Parent && node.Action())
            setStateQuiet(&node, node.Action()->AutoActivate == 1 ? StateChecked : StateUnchecked);
    });
}

void TPluginTree::SelectPluginsByText(const QString& SubText, bool Check, bool KeepOthers) {
    Bulk bulk(*this);
    ForEach([&](TPluginNode& node) {
        if (!node.Parent || !node.Action()) return;
        if (containsText(node.Action()->ActionName, SubText))
            setStateQuiet(&node, Check ? StateChecked : StateUnchecked);
        else if (Check && !KeepOthers)
            setStateQuiet(&node, StateUnchecked);
    });
    UpdatePluginGroupStates();
}

void TPluginTree::SetAllTreeNodesState(bool Checked) {
    Bulk bulk(*this);
    ForEach([&](TPluginNode& node) { setStateQuiet(&node, Checked ? StateChecked : StateUnchecked); });
}

void TPluginTree::InvertTreeSelection() {
    Bulk bulk(*this);
    for (auto& root : roots_) {
        if (root->StateIndex == StateChecked)
            setStateQuiet(root.get(), StateUnchecked);
        else if (root->StateIndex == StateUnchecked)
            setStateQuiet(root.get(), StateChecked);
        for (auto& child : root->Children)
            setStateQuiet(child.get(), child->StateIndex == StateChecked ? StateUnchecked : StateChecked);
    }
}

int TPluginTree::CountTreeNodes(int Level, int& Checked) const {
    int count = 0;
    if (Level == -1) {
        Checked = 0;
        ForEach([&](TPluginNode&) { ++count; });
        return count;
    }
    int checked = 0;
    ForEach([&](TPluginNode& node) {
        if (node.Level() != Level) return;
        ++count;
        checked += node.StateIndex == StateChecked;
    });
    Checked = checked;
    return count;
}

std::vector<int> TPluginTree::States() const {
    std::vector<int> states;
    ForEach([&](TPluginNode& node) { states.push_back(node.StateIndex); });
    return states;
}

void TPluginTree::SetStates(const std::vector<int>& States) {
    Bulk bulk(*this);
    size_t i = 0;
    ForEach([&](TPluginNode& node) {
        if (i < States.size()) setStateQuiet(&node, States[i]);
        ++i;
    });
}

// ---- search

int MatchSearchText(const TSearchRecord& Search, const QString& Text) {
    if (Text.isEmpty() || !Search.DialogBasedSearch || Search.Text.isEmpty()) return -1;
    const qsizetype at = Search.CaseSensitive ? Text.indexOf(Search.Text)
                                              : upperAscii(Text).indexOf(upperAscii(Search.Text));
    if (at < 0) return 0;
    if (Search.WholeWord) {
        const qsizetype after = at + Search.Text.size();
        if ((at > 0 && isAsciiLetter(Text[at - 1])) || (after < Text.size() && isAsciiLetter(Text[after])))
            return -1;
    }
    return int(at) + 1;
}

TPluginNode* SearchPluginTree(const TPluginTree& Tree, const TSearchRecord& Search,
                              const TPluginNode* Selected, bool FromStart, bool Forward,
                              bool InScript) {
    if (Search.Text.isEmpty()) return nullptr;
    TPluginNode* node = nullptr;
    if (FromStart)
        node = Forward ? Tree.First() : Tree.Last();
    else if (Selected)
        node = Forward ? Tree.Next(Selected) : Tree.Previous(Selected);
    for (; node; node = Forward ? Tree.Next(node) : Tree.Previous(node)) {
        if (MatchSearchText(Search, node->Caption) > 0) return node;
        // The script of a plug-in below a root; a recycle bin has none and matches by name only.
        if (InScript && node->Parent && node->Action() &&
            MatchSearchText(Search, node->Action()->lActions.join(QStringLiteral("\r\n"))) > 0)
            return node;
    }
    return nullptr;
}

}  // namespace vx::cleaning
