#include "base/thread_string_list.h"

#include <cstring>

namespace vx::base {

TThreadStringList::TThreadStringList() : FList(std::make_unique<TStringList>()) {
    FList->SetDuplicates(dupIgnore);
    FList->SetCaseSensitive(false);
}

TThreadStringList::~TThreadStringList() {
    // A thread still inside an operation finishes it before the list goes.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.reset();
}

int TThreadStringList::Add(const QString& S) {
    return withLock([&](TStringList& list) { return list.Add(S); });
}

void TThreadStringList::AddStrings(const TStringList& Strings) {
    withLock([&](TStringList& list) { list.AddStrings(Strings); });
}

void TThreadStringList::Insert(int Index, const QString& S) {
    withLock([&](TStringList& list) { list.Insert(Index, S); });
}

void TThreadStringList::Delete(int Index) {
    withLock([&](TStringList& list) { list.Delete(Index); });
}

void TThreadStringList::Clear() {
    withLock([&](TStringList& list) { list.Clear(); });
}

void TThreadStringList::Exchange(int Index1, int Index2) {
    withLock([&](TStringList& list) { list.Exchange(Index1, Index2); });
}

bool TThreadStringList::Find(const QString& S, int& Index) {
    return withLock([&](TStringList& list) { return list.Find(S, Index); });
}

int TThreadStringList::IndexOf(const QString& S) {
    return withLock([&](TStringList& list) { return list.IndexOf(S); });
}

int TThreadStringList::IndexOfName(const QString& Name) {
    return withLock([&](TStringList& list) { return list.IndexOfName(Name); });
}

void TThreadStringList::Sort() {
    withLock([&](TStringList& list) { list.Sort(); });
}

void TThreadStringList::LoadFromFile(const QString& FileName) {
    withLock([&](TStringList& list) { list.LoadFromFile(FileName); });
}

void TThreadStringList::LoadFromStream(QIODevice& Stream) {
    withLock([&](TStringList& list) { list.LoadFromStream(Stream); });
}

void TThreadStringList::SaveToFile(const QString& FileName) {
    withLock([&](TStringList& list) { list.SaveToFile(FileName); });
}

void TThreadStringList::SaveToStream(QIODevice& Stream) {
    withLock([&](TStringList& list) { list.SaveToStream(Stream); });
}

int TThreadStringList::Count() {
    return withLock([&](TStringList& list) { return list.Count(); });
}

int TThreadStringList::Capacity() {
    return withLock([&](TStringList& list) { return list.Capacity(); });
}

void TThreadStringList::SetCapacity(int Capacity) {
    withLock([&](TStringList& list) { list.SetCapacity(Capacity); });
}

TDuplicates TThreadStringList::Duplicates() {
    return withLock([&](TStringList& list) { return list.Duplicates(); });
}

void TThreadStringList::SetDuplicates(TDuplicates Duplicates) {
    withLock([&](TStringList& list) { list.SetDuplicates(Duplicates); });
}

QChar TThreadStringList::Delimiter() {
    return withLock([&](TStringList& list) { return list.Delimiter(); });
}

void TThreadStringList::SetDelimiter(QChar Delimiter) {
    withLock([&](TStringList& list) { list.SetDelimiter(Delimiter); });
}

QString TThreadStringList::CommaText() {
    return withLock([&](TStringList& list) { return list.CommaText(); });
}

void TThreadStringList::SetCommaText(const QString& Text) {
    withLock([&](TStringList& list) { list.SetCommaText(Text); });
}

QString TThreadStringList::DelimitedText() {
    return withLock([&](TStringList& list) { return list.DelimitedText(); });
}

void TThreadStringList::SetDelimitedText(const QString& Text) {
    withLock([&](TStringList& list) { list.SetDelimitedText(Text); });
}

QString TThreadStringList::Text() {
    return withLock([&](TStringList& list) { return list.Text(); });
}

void TThreadStringList::SetText(const QString& Text) {
    withLock([&](TStringList& list) { list.SetText(Text); });
}

QString TThreadStringList::Strings(int Index) {
    return withLock([&](TStringList& list) { return list.Strings(Index); });
}

void TThreadStringList::SetStrings(int Index, const QString& S) {
    withLock([&](TStringList& list) { list.SetStrings(Index, S); });
}

QString TThreadStringList::Names(int Index) {
    return withLock([&](TStringList& list) { return list.Names(Index); });
}

QString TThreadStringList::Values(const QString& Name) {
    return withLock([&](TStringList& list) { return list.Values(Name); });
}

void TThreadStringList::SetValues(const QString& Name, const QString& Value) {
    withLock([&](TStringList& list) { list.SetValues(Name, Value); });
}

std::unique_ptr<char16_t[]> TThreadStringList::GetText() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const QString text = FList->Text();
    auto copy = std::make_unique<char16_t[]>(size_t(text.size()) + 1);
    std::memcpy(copy.get(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    copy[size_t(text.size())] = u'\0';
    return copy;
}

TStringList& TThreadStringList::LockList() {
    FLock.lock();
    return *FList;
}

void TThreadStringList::UnlockList() { FLock.unlock(); }

}  // namespace vx::base
