// The system's track clearing, the typed-address lists and Edge's background start.
#include <QStringList>

#include "base/ex_registry.h"
#include "base/string_list.h"
#include "cleaning/ie/ie_tools.h"
#include "cleaning/ie/web_cache.h"

namespace vx::cleaning::ie {

int ClearMyTracksValue(int Flags) {
    struct TBit {
        int Bit, Add;
    };
    static constexpr TBit kBits[] = {{1, 4},    {2, 1},    {4, 2},    {8, 8},
                                     {64, 16},  {128, 32}, {256, 64}, {512, 128}};
    int value = 256;
    for (const TBit& b : kBits)
        if (Flags & b.Bit) value += b.Add;
    return value;
}

void ClearTracksByProcess(int Flags, const TWebCacheStepCallback& ProgressCallback) {
    const int value = ClearMyTracksValue(Flags);
    if (value == 256) return;
    // A low-integrity copy of rundll32 is used where the system has one; there is no system
    // folder to make one in here, so rundll32 itself runs when the copy is missing.
    const QString program =
        detail::FindTool(QStringLiteral("rundll32-low")).isEmpty() ? QStringLiteral("rundll32") : QStringLiteral("rundll32-low");
    const detail::TToolRun run =
        detail::RunTool(program, {QStringLiteral("InetCpl.cpl,ClearMyTracksByProcess"), QString::number(value)},
                        QString(), detail::ToolTimeoutMs());
    const bool ok = run.Started && !run.TimedOut && run.ExitCode == 0;
    if (ProgressCallback)
        ProgressCallback(QStringLiteral("Spuren löschen (ClearMyTracksByProcess %1): %2")
                             .arg(value)
                             .arg(detail::DescribeRun(program, run)),
                         QString(), ok ? 0 : -5);
}

namespace {

const char* const kTypedUrlKeys[] = {
    "SOFTWARE\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLs",
    "SOFTWARE\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLsTime",
    "SOFTWARE\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLsVisitCount",
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLs",
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLsTime",
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppContainer\\Storage\\"
    "microsoft.microsoftedge_8wekyb3d8bbwe\\MicrosoftEdge\\TypedURLsVisitCount",
    "Software\\Microsoft\\Internet Explorer\\TypedURLs",
    "Software\\Microsoft\\Internet Explorer\\TypedURLsTime",
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\FilesNamedMRU",
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\ContainingTextMRU",
};

// A value's data as the callback shows it: text as text, anything else as its bytes in hex.
QString dataAsText(vx::base::TRegistry& Reg, const QString& Name) {
    try {
        switch (Reg.GetDataType(Name)) {
        case vx::base::rdString:
        case vx::base::rdExpandString: return Reg.ReadString(Name);
        case vx::base::rdInteger: return QString::number(Reg.ReadInteger(Name));
        default: return QString::fromLatin1(Reg.ReadBinaryData(Name).toHex(' '));
        }
    } catch (const std::exception&) {
        return QString();
    }
}

const QString kBackgroundKey = QStringLiteral(
    "Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications\\Microsoft.MicrosoftEdge_8wekyb3d8bbwe");
const QString kTabPreloaderKey = QStringLiteral("SOFTWARE\\Policies\\Microsoft\\MicrosoftEdge\\TabPreloader");
const QString kMainKey = QStringLiteral("SOFTWARE\\Policies\\Microsoft\\MicrosoftEdge\\Main");

bool writeEdgeValues(int DisabledByUser, int Disabled, int AllowTabPreloading, int AllowPrelaunch) {
    auto dword = [](const char* name, int v) {
        return QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(name)).arg(uint32_t(v), 8, 16, QLatin1Char('0'));
    };
    vx::base::TStringList lines;
    lines.Add(QStringLiteral("Windows Registry Editor Version 5.00"));
    lines.Add(QString());
    lines.Add(QStringLiteral("[HKEY_CURRENT_USER\\") + kBackgroundKey + QLatin1Char(']'));
    lines.Add(dword("DisabledByUser", DisabledByUser));
    lines.Add(dword("Disabled", Disabled));
    lines.Add(QString());
    lines.Add(QStringLiteral("[HKEY_LOCAL_MACHINE\\") + kTabPreloaderKey + QLatin1Char(']'));
    lines.Add(dword("AllowTabPreloading", AllowTabPreloading));
    lines.Add(QString());
    lines.Add(QStringLiteral("[HKEY_LOCAL_MACHINE\\") + kMainKey + QLatin1Char(']'));
    lines.Add(dword("AllowPrelaunch", AllowPrelaunch));
    vx::base::TExRegistry reg;
    reg.RegistryImportFromStringlist(lines);
    return true;
}

int readDword(vx::base::HKEY Root, const QString& Key, const QString& Name, int Default) {
    vx::base::TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(Root);
    if (!reg.OpenKeyReadOnly(Key) || !reg.ValueExists(Name)) return Default;
    return reg.ReadInteger(Name);
}

}  // namespace

void CleanTypedURLs(bool bSimulate, const TWebCacheStepCallback& Callback) {
    if (Callback) Callback(QString(), QString(), 0);
    for (const char* key : kTypedUrlKeys) {
        const QString path = QString::fromLatin1(key);
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!reg.OpenKey(path, false)) continue;
        for (const QString& name : reg.GetValueNames()) {
            if (!name.startsWith(QLatin1String("URL"), Qt::CaseInsensitive)) continue;
            if (!Callback) continue;
            if (Callback(dataAsText(reg, name), path, 0) && !bSimulate) reg.DeleteValue(name);
        }
        reg.CloseKey();
    }
    if (Callback) Callback(QString(), QString(), 99);
}

bool IsEdgePrepared() {
    using vx::base::HKEY_CURRENT_USER;
    using vx::base::HKEY_LOCAL_MACHINE;
    return readDword(HKEY_CURRENT_USER, kBackgroundKey, QStringLiteral("DisabledByUser"), 0) != 0 &&
           readDword(HKEY_CURRENT_USER, kBackgroundKey, QStringLiteral("Disabled"), 0) != 0 &&
           readDword(HKEY_LOCAL_MACHINE, kTabPreloaderKey, QStringLiteral("AllowTabPreloading"), 1) != 1 &&
           readDword(HKEY_LOCAL_MACHINE, kMainKey, QStringLiteral("AllowPrelaunch"), 1) != 1;
}

bool PrepareEdge() {
    try {
        writeEdgeValues(1, 1, 0, 0);
        return IsEdgePrepared();
    } catch (...) {
        return false;
    }
}

bool UndoPrepareEdge() {
    try {
        writeEdgeValues(0, 0, 1, 1);
        return !IsEdgePrepared();
    } catch (...) {
        return false;
    }
}

}  // namespace vx::cleaning::ie
