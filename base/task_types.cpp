#include "base/task_types.h"

#include <algorithm>

#include "base/registry.h"
#include "resources/quillmark_resource_strings.h"

namespace vx::base {

const QStringList TaskFrequencyNames = {
    QString::fromUtf8(res::sTaskFrequencyOneShot), QString::fromUtf8(res::sTaskFrequencyHourly),
    QString::fromUtf8(res::sTaskFrequencyDaily), QString::fromUtf8(res::sTaskFrequencyWeekly),
    QString::fromUtf8(res::sTaskFrequencyWindowstart)};

const QStringList TaskApplicationNames = {
    QString::fromUtf8(res::sTaskApplicationShredder), QString::fromUtf8(res::sTaskApplicationDovevode5),
    QString::fromUtf8(res::sTaskApplicationOrvane),   QString::fromUtf8(res::sTaskApplicationKestrid),
    QString::fromUtf8(res::sTaskApplicationJobtender), QString::fromUtf8(res::sTaskApplicationScheduler)};

QString TShredderTask::fieldText(const char16_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n] != 0) ++n;
    return QString(reinterpret_cast<const QChar*>(field), static_cast<qsizetype>(n));
}

void TShredderTask::setFieldText(char16_t* field, size_t capacity, const QString& text) {
    const size_t n = std::min(static_cast<size_t>(text.size()), capacity - 1);
    std::fill(field, field + capacity, u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, field);
}

QString RootDirKeyOf(TTaskApplication App) {
    switch (App) {
        case taShredder: return QStringLiteral("\\Software\\Vellumtrex\\Quillmark");
        case taDovevode5: return QStringLiteral("\\Software\\Vellumtrex\\Dovevode5");
        case taJobtender: return QStringLiteral("\\Software\\Vellumtrex\\Jobtender8");
        case taScheduler: return QStringLiteral("\\Software\\Vellumtrex\\Ridaduzad8");
        case taWipezone: return QStringLiteral("\\Software\\Vellumtrex\\Wipezone8");
        default: return {};
    }
}

QString ReadRootDirValue(const QString& KeyPath) {
    QString result;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        TRegistry reg;
        reg.SetRootKey(root);
        if (reg.OpenKeyReadOnly(KeyPath) && reg.ValueExists(QStringLiteral("RootDir")))
            result = reg.ReadString(QStringLiteral("RootDir"));
        if (!result.isEmpty()) break;
    }
    return result;
}

QString GetRootDir(TTaskApplication App) { return ReadRootDirValue(RootDirKeyOf(App)); }

}  // namespace vx::base
