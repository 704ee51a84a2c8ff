#include "regscan/check_fonts_classes.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

#include <vector>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "platform/shell_folders.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_linux.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kFontsKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
const QString kHelperObjectsKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects");

std::vector<uint32_t> bothViews() {
    std::vector<uint32_t> views{KEY_WOW64_32KEY};
    if (IsWin64()) views.push_back(KEY_WOW64_64KEY);
    return views;
}

bool isHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool hasFolderPart(const QString& text) {
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char(':'));
}

// File-system redirection off for the 64-bit view of a class area, back on at every way out.
class TRedirectionOff {
public:
    explicit TRedirectionOff(bool on) : on_(on) {
        if (on_) DisableWow64Redirection(old_);
    }
    ~TRedirectionOff() {
        if (on_) RevertWow64Redirection(old_);
    }

private:
    bool on_;
    void* old_ = nullptr;
};

}  // namespace

bool IsValidGUID(const QString& Text) {
    if (Text.size() != 38 || Text.front() != QLatin1Char('{') || Text.back() != QLatin1Char('}')) return false;
    for (int i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? Text[i] != QLatin1Char('-') : !isHex(Text[i])) return false;
    }
    return true;
}

bool KeyExistsInView(HKEY RootKey, const QString& KeyPath, bool Use64BitView) {
    TRegistry reg(KEY_READ | (Use64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY));
    reg.SetRootKey(RootKey);
    return reg.OpenKeyReadOnly(KeyPath);
}

bool ValueExistsInView(HKEY RootKey, const QString& KeyPath, const QString& ValueName, bool Use64BitView) {
    TRegistry reg(KEY_READ | (Use64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY));
    reg.SetRootKey(RootKey);
    return reg.OpenKeyReadOnly(KeyPath) && reg.ValueExists(ValueName);
}

QSet<QString> FontconfigFileNames() {
    QSet<QString> names;
    // A configuration of its own, so the list follows the fonts and settings of this moment.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    if (FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            const QString path = QFile::decodeName(reinterpret_cast<const char*>(file));
            names.insert(path.section(QLatin1Char('/'), -1).toCaseFolded());
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Check 14: fonts

namespace {

void fontStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    Session.Display().SetProgressPositions(0, -1);
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kFontsKey);
    if (Session.Terminated() || Session.IsRegScanIgnored(complete, QString())) return;
    const auto CheckFontValues = [&](const QString& KeyPath) {
        int64_t done = 0;
        Session.Display().SetProgressPositions(0, -1);
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(KeyPath, false)) return;
        const QStringList names = reg.GetValueNames();
        const int64_t total = names.size();
        QString fontsFolder = QString::fromStdString(vx::platform::shellFolder(vx::platform::CSIDL_FONTS).path);
        if (!fontsFolder.endsWith(QLatin1Char('/'))) fontsFolder += QLatin1Char('/');
        bool listed = false;
        QSet<QString> fontconfigNames;
        for (const QString& name : names) {
            Session.UpdateScanProgress(++done, total);
            if (Session.IsRegScanIgnored(complete, name)) {
                ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                continue;
            }
            QString data;
            try {
                data = reg.ReadString(name);
            } catch (const std::exception&) {
                continue;
            }
            const bool bare = !hasFolderPart(data);
            const QString file = bare ? fontsFolder + data : data;
            ShowProgressLine(Session, frame.Header, complete, file);
            bool present = FileReferenceExists(file, 2);
            if (!present && bare && !data.trimmed().isEmpty()) {
                if (!listed) fontconfigNames = FontconfigFileNames();
                listed = true;
                present = fontconfigNames.contains(data.trimmed().toCaseFolded());
            }
            if (!present) {
                Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, KeyPath, name, file, dtValue,
                                      Session.Texts()["strFontmissed"], Session.Texts()["strLow"], frame.Errors,
                                      catWindowsFonts, DefaultViewFlag());
                ShowProgressLine(Session, frame.Header, complete, file, QString(), TotalErrorsText(Session));
            }
            if (Session.Terminated()) return;
        }
    };
    CheckFontValues(kFontsKey);
}

}  // namespace

void CheckFonts(TScanSession& Session) {
    RunCheckParts(Session, catWindowsFonts, 0, fontStore, CheckLinuxFontFolders);
}

// ---------------------------------------------------------------------------------------------
// Check 2: class registrations

int64_t WalkClassKeys(TScanSession& Session, const QString& Header, TRegistry& Registry, int64_t& Done,
                      int64_t Total, bool CountOnly) {
    const QStringList names = Registry.GetKeyNames();
    if (CountOnly) return names.size();
    for (const QString& name : names) {
        if (Session.Terminated()) break;
        Session.UpdateScanProgress(++Done, Total);
        if (auto sub = OpenRegSubKey(Registry, name)) {
            ShowProgressLine(Session, Header, GetRegKeyPathText(sub.get()), QString(), QString(),
                             TotalErrorsText(Session));
            Session.PumpEvents();
            if (Session.Terminated()) break;
        }
    }
    return names.size();
}

int64_t WalkRootClassKeys(TScanSession& Session, const QString& Header, TRegistry& Registry, int64_t& Done,
                          int64_t Total, bool CountOnly) {
    const QStringList names = Registry.GetKeyNames();
    if (CountOnly) return names.size();
    QString root = GetRegKeyPathText(&Registry);
    if (!root.endsWith(QLatin1Char('\\'))) root += QLatin1Char('\\');
    for (int i = 0; i < names.size(); ++i) {
        // The class root holds thousands of keys: the window is kept alive at every 20th only.
        if (i % 20 == 0) Session.PumpEvents();
        if (Session.Terminated()) break;
        Session.UpdateScanProgress(++Done, Total);
        ShowProgressLine(Session, Header, root + names[i], QString(), QString(), TotalErrorsText(Session));
    }
    return names.size();
}

namespace {

void classStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    struct TArea {
        HKEY Root;
        QString Key;
        QString Complete;
        bool Used = false;
    };
    TArea areas[] = {
        {HKEY_CLASSES_ROOT, QStringLiteral("\\CLSID"), QString()},
        {HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Classes\\CLSID"), QString()},
        {HKEY_CURRENT_USER, QStringLiteral("\\Software\\Classes\\CLSID"), QString()},
        {HKEY_CLASSES_ROOT, QStringLiteral("\\"), RootKeyToName(HKEY_CLASSES_ROOT)},
    };
    for (TArea& area : areas) {
        if (area.Complete.isEmpty()) area.Complete = CompletePathOf(area.Root, area.Key);
        area.Used = !Session.IsRegScanIgnored(area.Complete, QString());
    }
    int64_t done = 0, total = 0;
    Session.Display().SetProgressPositions(0, -1);
    const auto walkArea = [&](const TArea& area, bool root, bool countOnly) {
        for (uint32_t view : bothViews()) {
            const TRedirectionOff redirection(view == KEY_WOW64_64KEY);
            TRegistry reg(KEY_ALL_ACCESS | view);
            reg.SetRootKey(area.Root);
            if (!reg.OpenKey(area.Key, false)) continue;
            const int64_t n = root ? WalkRootClassKeys(Session, frame.Header, reg, done, total, countOnly)
                                   : WalkClassKeys(Session, frame.Header, reg, done, total, countOnly);
            if (countOnly) total += n;
            if (!countOnly && Session.Terminated()) return;
        }
    };
    for (int i = 0; i < 4; ++i)
        if (areas[i].Used) walkArea(areas[i], i == 3, true);
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && Session.Terminated()) return;
        if (areas[i].Used) walkArea(areas[i], i == 3, false);
    }
}

}  // namespace

void CheckCOMActiveX(TScanSession& Session) {
    RunCheckParts(Session, catCOMActiveX, 2, classStore, CheckLinuxServiceFiles);
}

// ---------------------------------------------------------------------------------------------
// Check 16: browser helper objects

namespace {

void helperObjectStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    Session.Display().SetProgressPositions(0, -1);
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kHelperObjectsKey);
    if (Session.IsRegScanIgnored(complete, QString()) || Session.Terminated()) return;
    int64_t done = 0, total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t view : bothViews()) {
            TRegistry reg(KEY_ALL_ACCESS | view);
            reg.SetRootKey(HKEY_LOCAL_MACHINE);
            if (!reg.OpenKey(QLatin1Char('\\') + kHelperObjectsKey, false)) continue;
            const QStringList names = reg.GetKeyNames();
            if (pass == 0) {
                total += names.size();
                continue;
            }
            for (const QString& name : names) {
                const std::unique_ptr<TRegistry> sub = OpenRegSubKey(reg, name);
                Session.UpdateScanProgress(++done, total);
                const QString subComplete = sub ? GetRegKeyPathText(sub.get()) : QString();
                ShowProgressLine(Session, frame.Header, subComplete);
                if (!sub || !IsValidGUID(name) || CLSIDKeyExists(name)) continue;
                Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, subComplete,
                                      kHelperObjectsKey + QLatin1Char('\\') + name, QString(), name, dtKey,
                                      Session.Texts()["strInvalidkey"], Session.Texts()["strHigh"], frame.Errors,
                                      catBrowserHelper, view == KEY_WOW64_64KEY);
                ShowProgressLine(Session, frame.Header, subComplete, QString(), QString(), TotalErrorsText(Session));
            }
        }
    }
}

}  // namespace

void CheckBrowserHelperObjects(TScanSession& Session) {
    RunCheckParts(Session, catBrowserHelper, 2, helperObjectStore, CheckLinuxNativeMessaging);
}

}  // namespace vx::regscan
