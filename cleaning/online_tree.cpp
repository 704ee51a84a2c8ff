#include "cleaning/online_tree.h"

#include <array>
#include <functional>
#include <utility>

namespace vx::cleaning {

namespace {

struct Item {
    int32_t Id;
    const char* Caption;  // UTF-8
};

constexpr std::array<Item, 11> kExplorerItems{{{101, "Verlauf"},
                                               {102, "Cache"},
                                               {103, "Cookies"},
                                               {105, "Formulardaten"},
                                               {106, "Passwörter"},
                                               {108, "Feeds"},
                                               {109, "Download-History"},
                                               {110, "Super Cookies"},
                                               {111, "Anti-Phishing"},
                                               {112, "Recovery"},
                                               {113, "Eingegebene Adressen"}}};
constexpr std::array<Item, 11> kEdgeItems{{{701, "Verlauf"},
                                           {702, "Cache"},
                                           {703, "Cookies"},
                                           {704, "Download-History"},
                                           {705, "Formulardaten"},
                                           {706, "Passwörter"},
                                           {707, "Feeds"},
                                           {708, "Super Cookies"},
                                           {709, "Anti-Phishing"},
                                           {710, "Recovery"},
                                           {711, "Eingegebene Adressen"}}};
constexpr std::array<Item, 9> kOperaItems{{{201, "Verlauf Download-History"},
                                           {202, "Cache"},
                                           {209, "FavIcons"},
                                           {203, "Cookies"},
                                           {204, "Session"},
                                           {206, "Formulare + Passwörter"},
                                           {207, "Super Cookies"},
                                           {210, "Omnibox [Eingabe Suche/Adresse]"},
                                           {208, "Lokaler Speicher"}}};
constexpr std::array<Item, 9> kFirefoxItems{{{401, "Verlauf"},
                                             {402, "Cache"},
                                             {403, "Cookies"},
                                             {404, "Formulare + Passwörter"},
                                             {406, "Seiteneigenschaften"},
                                             {405, "Download-History"},
                                             {407, "Health Report"},
                                             {408, "Super Cookies"},
                                             {409, "Website-Daten"}}};
constexpr std::array<Item, 10> kChromeItems{{{500, "Verlauf"},
                                             {501, "Cache"},
                                             {502, "Cookies"},
                                             {503, "Thumbnails"},
                                             {507, "FavIcons"},
                                             {508, "Omnibox [Eingabe Suche/Adresse]"},
                                             {504, "Formulare + Passwörter"},
                                             {505, "Session"},
                                             {506, "Download-History"},
                                             {509, "Website-Daten"}}};

// (root id, item id) -> code.
struct CodeEntry {
    int32_t Root;
    int32_t Item;
    int Code;
};
constexpr CodeEntry kCodes[] = {
    {200, 201, 8},  {200, 202, 9},  {200, 203, 10}, {200, 209, 11}, {200, 204, 12}, {200, 205, 13},
    {200, 206, 14}, {200, 207, 15}, {200, 208, 16}, {200, 210, 17},
    {400, 401, 19}, {400, 402, 20}, {400, 403, 21}, {400, 405, 22}, {400, 406, 23}, {400, 404, 25},
    {400, 407, 26}, {400, 408, 27}, {400, 409, 60},
    {100, 101, 28}, {100, 102, 29}, {100, 103, 30}, {100, 104, 31}, {100, 105, 32}, {100, 106, 33},
    {100, 108, 34}, {100, 109, 35}, {100, 110, 36}, {100, 111, 37}, {100, 112, 38}, {100, 113, 39},
    {500, 500, 40}, {500, 507, 41}, {500, 508, 42}, {500, 501, 43}, {500, 502, 44}, {500, 504, 45},
    {500, 505, 46}, {500, 503, 47}, {500, 506, 48}, {500, 509, 61},
    {700, 701, 49}, {700, 702, 50}, {700, 703, 51}, {700, 704, 52}, {700, 705, 53}, {700, 706, 54},
    {700, 707, 55}, {700, 708, 56}, {700, 709, 57}, {700, 710, 58}, {700, 711, 59},
};

// The Internet Explorer code of an item; Edge's codes 49..58 carry the same bits as 28, 29, 30,
// 35, 32, 33, 34, 36, 37, 38 (Edge lists "Download-History" fourth).
struct FlagEntry {
    int ExplorerCode;
    int EdgeCode;
    int WebCache;
    int ClearTracks;
};
constexpr FlagEntry kFlags[] = {
    {28, 49, 2, 0},  {29, 50, 1, 0},  {30, 51, 4, 0},   {35, 52, 8, 0},   {32, 53, 0, 64},
    {33, 54, 0, 128}, {34, 55, 16, 0}, {36, 56, 32, 0}, {37, 57, 0, 256}, {38, 58, 0, 512},
};

template <size_t N>
void addBranch(TPluginTree& Tree, const QString& Caption, int Image, int32_t Id, const std::array<Item, N>& Items) {
    TPluginNode* root = Tree.AddRoot(Caption, Image, Id);
    for (const Item& item : Items)
        Tree.AddChild(root, QString::fromUtf8(item.Caption), Image, TTreeItemData{false, item.Id, nullptr});
}

bool rootSelected(const TPluginTree& Tree, const std::function<bool(const QString&)>& Matches) {
    for (int i = 0; i < Tree.RootCount(); ++i) {
        const TPluginNode* root = Tree.Root(i);
        if (Matches(root->Caption) && root->StateIndex != StateUnchecked) return true;
    }
    return false;
}

bool rootNamed(const TPluginTree& Tree, const char* Caption) {
    const QString wanted = QString::fromUtf8(Caption);
    return rootSelected(Tree, [&](const QString& c) { return c.compare(wanted, Qt::CaseInsensitive) == 0; });
}

bool rootContaining(const TPluginTree& Tree, const char* Caption) {
    const QString wanted = QString::fromUtf8(Caption);
    return rootSelected(Tree, [&](const QString& c) { return c.contains(wanted, Qt::CaseInsensitive); });
}

}  // namespace

void BuildOnlineTree(TPluginTree& Tree, bool Windows10, bool WithOpera, bool WithExplorer) {
    Tree.BeginRebuild();
    Tree.Clear();
    if (WithExplorer && Windows10)
        addBranch(Tree, QString::fromUtf8(EdgeRootCaption), OnlineImageEdge, oiEdge, kEdgeItems);
    else if (WithExplorer)
        addBranch(Tree, QString::fromUtf8(ExplorerRootCaption), OnlineImageExplorer, oiExplorer, kExplorerItems);
    if (WithOpera) addBranch(Tree, QString::fromUtf8(OperaRootCaption), OnlineImageOpera, oiOpera, kOperaItems);
    Tree.EndRebuild();
}

void AddFirefoxProfilesToOnlineTree(TPluginTree& Tree, const QList<TFirefoxProfile>& Profiles) {
    for (const TFirefoxProfile& profile : Profiles)
        addBranch(Tree, QStringLiteral("%1 (%2)").arg(QString::fromUtf8(FirefoxRootCaption), profile.first),
                  OnlineImageFirefox, oiFirefox, kFirefoxItems);
}

void AddChromeToOnlineTree(TPluginTree& Tree) {
    addBranch(Tree, QString::fromUtf8(ChromeRootCaption), OnlineImageChrome, oiChrome, kChromeItems);
}

QString FirefoxProfileNameOf(const TPluginNode* Root) {
    if (!Root || Root->Parent || Root->Data.ID != oiFirefox) return {};
    const QString prefix = QString::fromUtf8(FirefoxRootCaption) + QStringLiteral(" (");
    const QString& caption = Root->Caption;
    if (!caption.startsWith(prefix) || !caption.endsWith(QLatin1Char(')'))) return {};
    return caption.mid(prefix.size(), caption.size() - prefix.size() - 1);
}

int GetOnlineItemCode(const TPluginNode* Node) {
    if (!Node || !Node->Parent || Node->Parent->Parent) return 0;
    // A parent that carries a plug-in counts as root -1, which has no codes.
    if (Node->Parent->Data.IsAction) return 0;
    const int32_t root = Node->Parent->Data.ID;
    if (root == pcRecycleBin) return 18;
    for (const CodeEntry& entry : kCodes)
        if (entry.Root == root && entry.Item == Node->Data.ID) return entry.Code;
    return 0;
}

TBrowser BrowserOfCode(int Code) {
    if (Code >= 8 && Code <= 17) return TBrowser::Opera;
    // The site data items came after Edge's codes.
    if ((Code >= 19 && Code <= 27) || Code == 60) return TBrowser::Firefox;
    if ((Code >= 28 && Code <= 39) || (Code >= 49 && Code <= 59)) return TBrowser::Explorer;
    if ((Code >= 40 && Code <= 48) || Code == 61) return TBrowser::Chrome;
    return TBrowser::None;
}

bool BrowserSetAllows(int BrowserSet, int Code) {
    const TBrowser browser = BrowserOfCode(Code);
    if (browser == TBrowser::None) return true;
    return BrowserSet == 1 || BrowserSet == int(browser);
}

bool IsGatheredExplorerCode(int Code) {
    return (Code >= 28 && Code <= 30) || (Code >= 32 && Code <= 38) || (Code >= 49 && Code <= 58);
}

bool ExplorerItemFlags(int Code, int& WebCacheFlags, int& ClearTracksFlags) {
    for (const FlagEntry& entry : kFlags) {
        if (entry.ExplorerCode == Code || entry.EdgeCode == Code) {
            WebCacheFlags = entry.WebCache;
            ClearTracksFlags = entry.ClearTracks;
            return true;
        }
    }
    WebCacheFlags = ClearTracksFlags = 0;
    return false;
}

bool IsExplorerSelected(const TPluginTree& Tree, bool Windows10) {
    return rootNamed(Tree, Windows10 ? EdgeRootCaption : ExplorerRootCaption);
}
bool IsEdgeSelected(const TPluginTree& Tree) { return rootNamed(Tree, EdgeRootCaption); }
bool IsOperaSelected(const TPluginTree& Tree) { return rootNamed(Tree, OperaRootCaption); }
bool IsFirefoxSelected(const TPluginTree& Tree) { return rootContaining(Tree, FirefoxRootCaption); }
bool IsChromeSelected(const TPluginTree& Tree) { return rootContaining(Tree, ChromeRootCaption); }

bool ParseDirectoryTask(const QStringList& Params, TDirectoryTask& Task) {
    if (Params.size() < 3) return false;
    Task.Folder = Params[1].trimmed();
    Task.Masks = Params[2].trimmed();
    Task.Recursive = Params.size() > 3 && Params[3].trimmed().compare(QLatin1String("REC"), Qt::CaseInsensitive) == 0;
    return !Task.Folder.isEmpty() && !Task.Masks.isEmpty();
}

int OnlineProfileKind(const QString& Name) {
    const QString word = Name.toLower();
    if (word.startsWith(QLatin1String("onlineff"))) return 2;
    if (word.startsWith(QLatin1String("onlineop"))) return 5;
    if (word.startsWith(QLatin1String("onlinegc"))) return 4;
    if (word.startsWith(QLatin1String("onlineex"))) return 3;
    return 1;
}

}  // namespace vx::cleaning
