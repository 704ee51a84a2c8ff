#include "tasks/planner/task_commands.h"

#include "base/string_list.h"

namespace vx::tasks {

namespace {

const QString kSeparator = QStringLiteral(" | ");

// Keyword and the rest of an item: the keyword ends at the first "|" (its blanks trimmed).
void splitItem(const QString& Item, QString& Keyword, QString& Rest) {
    const qsizetype bar = Item.indexOf(QLatin1Char('|'));
    Keyword = (bar < 0 ? Item : Item.left(bar)).trimmed();
    Rest = bar < 0 ? QString() : Item.mid(bar);
}

}  // namespace

QString DriveItem(TDriveCommand Command, const QString& DriveRoot) {
    static const char* const keywords[] = {"Freispeicher", "Clustertips", "Dateinamen"};
    return QLatin1String(keywords[int(Command)]) + kSeparator + DriveRoot;
}

QString KeywordOf(TProfileCommand Command) {
    switch (Command) {
        case TProfileCommand::Online: return QStringLiteral("Online");
        case TProfileCommand::Plugins: return QStringLiteral("Plugins");
        case TProfileCommand::Systemfehler: return QStringLiteral("Systemfehler");
    }
    return {};
}

QString ProfileItem(TProfileCommand Command, const QString& Profile) {
    return Profile.isEmpty() ? KeywordOf(Command) : KeywordOf(Command) + kSeparator + Profile;
}

QString DirectoryItem(const QString& Folder, const QString& Mask, bool Recursive) {
    QString item = QStringLiteral("Verzeichnis") + kSeparator + Folder + QLatin1Char('|') +
                   (Mask.isEmpty() ? QStringLiteral("*.*") : Mask);
    if (Recursive) item += QStringLiteral("|REC");
    return item;
}

bool ArgumentRefused(const QString& Argument) {
    return Argument.contains(QLatin1Char('|')) || Argument.contains(QLatin1Char('\n')) ||
           Argument.contains(QLatin1Char('\r')) || Argument.contains(QChar(0));
}

bool SameItem(const QString& A, const QString& B) {
    QString keyA, restA, keyB, restB;
    splitItem(A, keyA, restA);
    splitItem(B, keyB, restB);
    return keyA.compare(keyB, Qt::CaseInsensitive) == 0 && restA == restB;
}

TAddResult AddCommandItem(QStringList& Items, const QString& Item) {
    for (const QString& present : Items)
        if (SameItem(present, Item)) return TAddResult::AlreadyThere;
    QStringList grown = Items;
    grown << Item;
    if (CommandText(grown).size() > kMaxCommandText) return TAddResult::TooLong;
    Items = grown;
    return TAddResult::Added;
}

QString CommandText(const QStringList& Items) {
    vx::base::TStringList list;
    list.AddStrings(Items);
    return list.CommaText();
}

QStringList CommandItems(const QString& Text) {
    vx::base::TStringList list;
    list.SetCommaText(Text);
    QStringList items;
    for (int i = 0; i < list.Count(); ++i) items << list[i];
    return items;
}

}  // namespace vx::tasks
