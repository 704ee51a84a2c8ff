#include "cleaning/signature_list.h"

#include "base/enc_ini_file.h"
#include "cleaning/magic_cleaner.h"
#include "platform/file_save.h"

#include <QFile>
#include <QFileInfo>

namespace vx::cleaning {

bool TStringHashTrie::Add(const QString& Key, std::unique_ptr<TNodeInfo> Data) {
    if (index_.contains(Key)) return false;
    index_.insert(Key, entries_.size());
    entries_.push_back({Key, std::move(Data)});
    return true;
}

TNodeInfo* TStringHashTrie::Find(const QString& Key) const {
    auto it = index_.constFind(Key);
    return it == index_.constEnd() ? nullptr : entries_[*it].data.get();
}

bool CreateTree(TStringHashTrie*& ioTree) {
    DeleteTree(ioTree);
    ioTree = new TStringHashTrie;
    return ioTree != nullptr;
}

bool DeleteTree(TStringHashTrie*& ioTree) {
    TStringHashTrie* doomed = ioTree;
    ioTree = nullptr;
    delete doomed;
    return true;
}

bool TMagicCleaner::LoadSignaturesFromFile(TStringHashTrie*& ioTree, const QString& filename) {
    if (!QFileInfo(filename).isFile()) return false;
    auto ini = OpenPluginFile(filename);
    if (!ioTree) ioTree = new TStringHashTrie;
    const vx::base::TSectionList& sections = ini->SectionNames();
    for (int i = 0; i < sections.Count(); ++i) {
        const QString section = sections.Strings(i);
        const QString typ = ini->ReadString(section, QStringLiteral("TYP"), QStringLiteral("-"));
        const QString hash = ini->ReadString(section, QStringLiteral("HASH"), QStringLiteral("-"));
        if (typ.compare(QLatin1String("hash"), Qt::CaseInsensitive) != 0 ||
            hash == QLatin1String("-"))
            continue;
        auto node = std::make_unique<TNodeInfo>();
        bool numeric = false;
        const int number = section.toInt(&numeric);
        node->No = numeric ? number : -1;
        node->Info = ini->ReadString(section, QStringLiteral("hint"), QString());
        ioTree->Add(hash, std::move(node));
    }
    return true;
}

bool TMagicCleaner::SaveSignaturesToFile(TStringHashTrie*& ioTree, const QString& filename) {
    if (!ioTree) return false;
    QByteArray text;
    ioTree->Traverse([&](const QString& key, const TNodeInfo* data) {
        if (!data) return;
        text += data->Info.toUtf8() + "\r\n" + key.toUtf8() + "\r\n";
    });
    return vx::platform::saveFile(QFile::encodeName(filename).toStdString(), text.constData(),
                                  size_t(text.size())) == 0;
}

}  // namespace vx::cleaning
