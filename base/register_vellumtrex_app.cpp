#include "base/register_vellumtrex_app.h"

#include "base/registry.h"
#include "base/string_list.h"

namespace vx::base {

const QString TVellumtrexRegisterer::CenterKey = QStringLiteral("\\Software\\Vellumtrex\\Center\\");
const QString TVellumtrexRegisterer::NoParam = QStringLiteral("###");

bool TVellumtrexRegisterer::RegisterVellumtrexApplication(const QString& AppId, const QString& Location,
                                                         const QString& Mutex, const QString& Param) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(CenterKey + AppId, true)) return false;
    reg.WriteString(QStringLiteral("Appname"), AppId);
    reg.WriteString(QStringLiteral("Location"), Location);
    reg.WriteString(QStringLiteral("Mutex"), Mutex);
    reg.WriteString(QStringLiteral("Param"), Param);
    reg.CloseKey();
    return true;
}

TVellumtrexRegisterer::TVellumtrexRegisterer() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(CenterKey, false)) return;
    const QStringList ids = reg.GetKeyNames();
    for (const QString& id : ids) {
        TRegistry entry;
        entry.SetRootKey(HKEY_CURRENT_USER);
        if (!entry.OpenKeyReadOnly(CenterKey + id)) continue;
        const QString app = QStringLiteral("Appname"), mutex = QStringLiteral("Mutex"),
                      location = QStringLiteral("Location"), param = QStringLiteral("Param");
        if (!entry.ValueExists(app) || !entry.ValueExists(mutex) || !entry.ValueExists(location)) continue;
        try {
            const QString a = entry.ReadString(app), m = entry.ReadString(mutex), l = entry.ReadString(location);
            const QString p = entry.ValueExists(param) ? entry.ReadString(param) : NoParam;
            fApplications << a;
            fMutexes << m;
            fLocations << l;
            fParams << p;
        } catch (const ERegistryException&) {
            // An entry another program wrote with values of another type is unreadable: skipped.
        }
    }
}

void TVellumtrexRegisterer::GetRegisteredApplications(TStringList& list) const { list.AddStrings(fApplications); }
void TVellumtrexRegisterer::GetRegisteredLocations(TStringList& list) const { list.AddStrings(fLocations); }
void TVellumtrexRegisterer::GetRegisteredMutexes(TStringList& list) const { list.AddStrings(fMutexes); }
void TVellumtrexRegisterer::GetRegisteredParams(TStringList& list) const { list.AddStrings(fParams); }

const QStringList* TVellumtrexRegisterer::ListOf(TRegisteredInfoType kind) const {
    switch (kind) {
        case itAppname: return &fApplications;
        case itLocation: return &fLocations;
        case itMutex: return &fMutexes;
        case itParam: return &fParams;
        default: return nullptr;
    }
}

QString TVellumtrexRegisterer::GetInfoForApplication(const QString& SearchText, TRegisteredInfoType Source,
                                                     TRegisteredInfoType Target) const {
    const QStringList* source = ListOf(Source);
    if (!source) return {};
    qsizetype index = -1;
    for (qsizetype i = 0; i < source->size(); ++i)
        if (source->at(i).compare(SearchText, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    const QStringList* target = ListOf(Target);
    if (index < 0 || !target || index >= target->size()) return {};
    const QString result = target->at(index);
    return Target == itParam && result == NoParam ? QString() : result;
}

}  // namespace vx::base
