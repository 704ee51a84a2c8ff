// Protection rules: "path|folder", "file|folder|*.log;*.txt", "reg|HKEY_...\key" turned into
// patterns once per record, and the test of an item against them.
#include "cleaning/magic_cleaner.h"

#include "base/text_utils.h"
#include "cleaning/path_text.h"

#include <optional>
#include <stdexcept>

namespace vx::cleaning {

namespace {

QString withSeparator(const QString& path, QChar sep) {
    return path.endsWith(sep) ? path : path + sep;
}

QString withoutSeparator(QString path, QChar sep) {
    if (path.endsWith(sep)) path.chop(1);
    return path;
}

// One rule as a pattern; nothing when the rule is malformed.
std::optional<QString> ruleToPattern(const QString& rule) {
    using W = TMagicCleaner;
    auto fields = vx::base::SplitToStringList(rule.toLower(), QStringLiteral("|"), true);
    if (fields->Count() < 2 || fields->Count() > 3) return std::nullopt;
    const QString kind = fields->Strings(0);
    const bool registry = kind.startsWith(QLatin1String("reg"));
    const bool folderForm = registry || kind.startsWith(QLatin1String("path"));
    if (!folderForm && !kind.startsWith(QLatin1String("file"))) return std::nullopt;
    // Registry keys keep their backslashes; file-system paths are native.
    const QChar sep = registry ? QLatin1Char('\\') : QLatin1Char('/');
    const QString anyDepth = registry ? QStringLiteral("(.*\\\\){0,1}") : QStringLiteral("(.*/){0,1}");
    const QString path = registry ? fields->Strings(1) : NativePathText(fields->Strings(1)).trimmed();

    if (fields->Count() == 2) {
        const qsizetype cut = path.lastIndexOf(sep);
        const QString name = path.mid(cut + 1).trimmed();
        const QString folder = (cut < 0 ? QString() : path.left(cut)).trimmed();
        const bool extension = name.contains(QLatin1Char('.'));
        const bool wild = path.contains(QLatin1Char('*'));
        if (!extension && wild) return W::WildcardToPattern(withoutSeparator(path, sep));
        if (!extension) return W::WildcardToPattern(withSeparator(path, sep) + QLatin1Char('*'));
        if (wild) {
            const QString head = folder.contains(QLatin1Char('*'))
                                     ? withSeparator(folder, sep)
                                     : withSeparator(folder, sep) + QLatin1Char('*');
            return W::WildcardToPattern(head) + W::WildcardToPattern(name);
        }
        return W::WildcardToPattern(withoutSeparator(path, sep));
    }

    auto masks = vx::base::SplitToStringList(fields->Strings(2), QStringLiteral(";"), true);
    QStringList converted;
    for (int i = 0; i < masks->Count(); ++i) converted << W::WildcardToPattern(masks->Strings(i));
    const QString maskPart = converted.size() == 1
                                 ? converted.constFirst()
                                 : (converted.isEmpty() ? QString()
                                                        : QLatin1Char('(') + converted.join(QLatin1Char('|')) +
                                                              QLatin1Char(')'));
    const QString head = W::WildcardToPattern(withSeparator(path, sep));
    if (folderForm) {
        if (converted.isEmpty()) return std::nullopt;
        return head + anyDepth + maskPart;
    }
    return head + maskPart;
}

}  // namespace

QString TMagicCleaner::WildcardToPattern(const QString& Text) {
    // Every character but the two wildcards stands for itself, so each one the expression syntax
    // knows is escaped, the first one too.
    static const QString kMeta = QStringLiteral("\\^$.|+()[]{}");
    static const QString kAnyRunInName = QStringLiteral(R"([^\\\?.<>:;"/\|\*]*)");
    QString result = QStringLiteral("(");
    const qsizetype last = Text.size() - 1;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('*'))
            result += i == last ? QStringLiteral(".*") : kAnyRunInName;
        else if (c == QLatin1Char('?'))
            result += i == 0 ? QStringLiteral("(^.)") : QStringLiteral(".?");
        else if (kMeta.contains(c))
            result += QLatin1Char('\\') + c;
        else
            result += c;
    }
    return result + QLatin1Char(')');
}

bool TMagicCleaner::BuildProtectionPatterns(QStringList& List) {
    if (List.isEmpty()) return true;
    QStringList patterns;
    bool ok = true;
    for (const QString& rule : List) {
        const std::optional<QString> pattern = ruleToPattern(rule);
        // A pattern that does not compile fails here, before any line runs.
        if (!pattern || !Pattern(*pattern).isValid()) {
            ok = false;
            break;
        }
        patterns << *pattern;
    }
    List = patterns;
    return ok;
}

bool TMagicCleaner::PatternsCompile(const QStringList& List, QString& Bad) {
    for (const QString& pattern : List) {
        if (!Pattern(pattern).isValid()) {
            Bad = pattern;
            return false;
        }
    }
    return true;
}

const QRegularExpression& TMagicCleaner::Pattern(const QString& Text) {
    auto it = FPatterns.find(Text);
    if (it == FPatterns.end()) it = FPatterns.insert(Text, QRegularExpression(Text));
    return *it;
}

bool TMagicCleaner::IsProtectedItem(const QString& Item, const QStringList* ProtectionList) {
    if (Item.isEmpty() || !ProtectionList || ProtectionList->isEmpty()) return false;
    const QString lower = Item.toLower();
    for (const QString& text : *ProtectionList) {
        const QRegularExpression& pattern = Pattern(text);
        if (!pattern.isValid())
            throw std::runtime_error(("Schutzmuster ungültig: " + text).toStdString());
        if (!pattern.match(lower).hasMatch()) continue;
        if (OnIsProtectedItem) OnIsProtectedItem(Item);
        return true;
    }
    return false;
}

}  // namespace vx::cleaning
