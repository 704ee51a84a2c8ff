#include "cleaning/plugin_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

#include "base/string_list.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_admission.h"
#include "cleaning/tree_profile.h"

namespace vx::cleaning {

namespace {

// Reading plug-in files writes nothing to the logbook; the channels come back however it ends.
struct SilentEngine {
    explicit SilentEngine(TMagicCleaner& e)
        : engine(e), log(std::move(e.OnLog)), error(std::move(e.OnError)), trace(std::move(e.OnTrace)) {
        e.OnLog = nullptr;
        e.OnError = nullptr;
        e.OnTrace = nullptr;
    }
    ~SilentEngine() {
        engine.OnLog = std::move(log);
        engine.OnError = std::move(error);
        engine.OnTrace = std::move(trace);
    }
    TMagicCleaner& engine;
    TLogFunction log;
    TErrorFunction error;
    TTraceLogFunction trace;
};

struct Rebuild {
    explicit Rebuild(TPluginTree& t) : tree(t) { tree.BeginRebuild(); }
    ~Rebuild() { tree.EndRebuild(); }
    TPluginTree& tree;
};

// "Parent" as a decimal number, -1 when it is none.
int32_t parentId(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

}  // namespace

QString TPluginTreeLoader::RecycleBinCaption(const vx::app::TRecycleBinDrive& Drive) {
    QString point = Drive.DriveRoot;
    if (point.size() > 1 && point.endsWith(QLatin1Char('/'))) point.chop(1);
    return point + QStringLiteral(" [") + Drive.Label + QLatin1Char(']');
}

QStringList TPluginTreeLoader::filesOfFolder(const QString& Mask) const {
    const QDir folder(FPlugInPath);
    QStringList files;
    for (const QString& name : folder.entryList({Mask}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << folder.filePath(name);
    return files;
}

bool TPluginTreeLoader::hasCaption(const TPluginNode* Parent, const QString& Caption) {
    Captions& known = captions_[Parent];
    const size_t children = Parent ? Parent->Children.size() : size_t(tree_.RootCount());
    if (known.children != children) {
        // The tree changed beside this load (or this parent is new to it): take its captions anew.
        known.set.clear();
        if (Parent)
            for (const auto& child : Parent->Children) known.set.insert(child->Caption);
        else
            for (int i = 0; i < tree_.RootCount(); ++i) known.set.insert(tree_.Root(i)->Caption);
        known.children = children;
    }
    return known.set.contains(Caption);
}

void TPluginTreeLoader::noteCaption(const TPluginNode* Parent, const QString& Caption) {
    Captions& known = captions_[Parent];
    known.set.insert(Caption);
    ++known.children;
}

void TPluginTreeLoader::LoadPlugins(const QString& Profile) {
    LoadErrors.clear();
    captions_.clear();
    SilentEngine silent(engine_);
    Rebuild rebuild(tree_);
    tree_.Clear();
    for (const TPluginCategoryRoot& root : PluginCategoryRoots())
        tree_.AddRoot(QString::fromUtf8(root.Caption), root.ImageIndex, root.ID);
    LoadPluginFiles();
    try {
        AddRecycleBinNodes();
    } catch (...) {
        // The bins are a convenience: "Papierkorb" then stays empty.
    }
    bool applied = false;
    if (!Profile.isEmpty() && QFileInfo(Profile).isFile()) {
        try {
            LoadTreeProfile(tree_, Profile);
            applied = true;
        } catch (const std::exception&) {
            // An unreadable profile leaves the default selection.
        }
    }
    if (!applied) {
        tree_.ApplyDefaultPluginSelection();
        tree_.UpdatePluginGroupStates();
    }
}

void TPluginTreeLoader::LoadPluginFiles() {
    for (const QString& catalog : filesOfFolder(QStringLiteral("*.kat"))) LoadPluginFile(catalog);

    QStringList files;
    bool fromFolder = false;
    if (!FReCreateUsefullPlugins && QFileInfo(ActivePluginsFile).isFile()) {
        try {
            vx::base::TStringList list;
            list.LoadFromFile(ActivePluginsFile);
            for (const QString& line : list.ToQStringList())
                if (!line.trimmed().isEmpty()) files << line.trimmed();
        } catch (const std::exception&) {
            // An unreadable list counts as none: the folder is read and the list made anew.
            FReCreateUsefullPlugins = true;
        }
    } else {
        FReCreateUsefullPlugins = true;
    }
    if (FReCreateUsefullPlugins) {
        files = filesOfFolder(QStringLiteral("*.sig"));
        fromFolder = true;
    }

    struct WaitPanel {
        const std::function<void(bool, const QString&)>& show;
        bool on;
        ~WaitPanel() {
            if (on && show) show(false, QString());
        }
    } wait{ShowWaitInfo, fromFolder};
    if (fromFolder && ShowWaitInfo) ShowWaitInfo(true, QString::fromUtf8(PluginWaitText));

    QStringList loaded;
    ListWriteError.clear();
    // However the loading ends, the plug-in files are listed for the next start: also those whose
    // plug-ins do not apply yet, so a program that leaves its files later is offered then.
    struct WriteList {
        TPluginTreeLoader& self;
        const QStringList& loaded;
        ~WriteList() {
            if (loaded.isEmpty() || !self.FReCreateUsefullPlugins) return;
            try {
                vx::base::TStringList list(loaded);
                list.SetLineBreak(QStringLiteral("\r\n"));
                list.SetWriteBOM(false);
                list.SaveToFile(self.ActivePluginsFile, vx::base::TextEncoding::Utf8);
            } catch (const std::exception& error) {
                self.ListWriteError = QString::fromLocal8Bit(error.what());
            }
        }
    } writeList{*this, loaded};
    for (const QString& file : files) {
        bool holds = false;
        LoadPluginFile(file, &holds);
        if (holds) loaded << file;
    }
}

bool TPluginTreeLoader::LoadPluginFile(const QString& SignatureFile, bool* HoldsPlugins) {
    if (HoldsPlugins) *HoldsPlugins = false;
    if (!IsOwnPluginFile(FPlugInPath, SignatureFile)) return false;
    int added = 0;
    bool plugins = false;
    TPluginFileReading reading;
    ReadPluginSections(engine_, SignatureFile, [&](TPActionInfo record) {
        plugins |= !record->Katalog;
        TPluginNode* parent = nullptr;
        int32_t id = 0;
        if (record->Katalog) {
            id = parentId(record->Parent);
        } else {
            // A plug-in that does not apply to this computer is not shown.
            if (!engine_.IsIndicatorFullfiled(record, false)) {
                DisposeActionInfo(record);
                return true;
            }
            const int32_t wanted = parentId(record->Parent);
            if (wanted != -1) parent = tree_.FindRootNodeByID(wanted);
            if (!parent) parent = tree_.FindRootNodeByID(pcImport);
            if (!parent) {
                DisposeActionInfo(record);
                return true;
            }
        }
        // A caption its parent has already: this one plug-in is left out, the file goes on.
        if (hasCaption(parent, record->ActionName)) {
            DisposeActionInfo(record);
            return true;
        }
        int image = DefaultPluginImage;
        if (!record->IconFile.trimmed().isEmpty() && LoadIcon) {
            const QString icon = QDir(FPlugInPath).filePath(record->IconFile.trimmed());
            if (QFileInfo(icon).isFile()) {
                const int index = LoadIcon(icon);
                if (index >= 0) image = index;
            }
        }
        noteCaption(parent, record->ActionName);
        if (record->Katalog) {
            const bool first =
                Windows10OrLater && record->ActionName == QLatin1String("Windows 10 Spezial");
            tree_.AddRoot(record->ActionName, image, id, first);
            DisposeActionInfo(record);
        } else {
            // An administrator's plug-in is shown to a user too, greyed, so the user knows it is there.
            const bool locked = record->bAdminRequired && !IsAdmin;
            TPluginNode* node = tree_.AddChild(parent, record->ActionName, locked ? AdminOnlyImage : image,
                                               TTreeItemData{true, 0, record});
            node->Locked = locked;
            if (locked) node->StateIndex = StateUnchecked;
        }
        ++added;
        return true;
    }, &reading);
    if (!reading.Error.isEmpty()) LoadErrors << reading.Error;
    if (HoldsPlugins) *HoldsPlugins = plugins || reading.NotHere > 0;
    return added > 0;
}

void TPluginTreeLoader::AddRecycleBinNodes() {
    TPluginNode* root = tree_.FindRootNodeByID(pcRecycleBin);
    if (!root || !RecycleBins) return;
    for (const vx::app::TRecycleBinDrive& drive : RecycleBins()) {
        TPluginNode* node =
            tree_.AddChild(root, RecycleBinCaption(drive), RecycleBinImage, TTreeItemData{false, pcRecycleBin, nullptr});
        node->DriveRoot = drive.DriveRoot;
    }
}

void TPluginTreeLoader::RecreateDefaultPlugins(const QString& Profile) {
    if (QFileInfo::exists(ActivePluginsFile)) QFile::remove(ActivePluginsFile);
    FReCreateUsefullPlugins = true;
    tree_.ClearPluginTree();
    LoadPlugins(Profile);
}

}  // namespace vx::cleaning
