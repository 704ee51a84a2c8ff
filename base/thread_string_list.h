#pragma once
// TThreadStringList: a string list that several threads use at once (the space maker's path lists
// are filled by its background collection and read by its follow-up work). Every operation takes
// the list's lock around an inner TStringList; for a batch, LockList takes the lock once and hands
// out the inner list until UnlockList. The lock is re-entrant, so a thread between LockList and
// UnlockList may still call the operations here. Values returned (a line, the count) may be stale
// once the lock is released: read the count and then the lines under LockList.
#include <QString>

#include <memory>
#include <mutex>

#include "base/string_list.h"

class QIODevice;

namespace vx::base {

class TThreadStringList {
public:
    // The inner list: unsorted, duplicates ignored (when sorted), case-insensitive.
    TThreadStringList();
    ~TThreadStringList();
    TThreadStringList(const TThreadStringList&) = delete;
    TThreadStringList& operator=(const TThreadStringList&) = delete;

    int Add(const QString& S);
    void AddStrings(const TStringList& Strings);
    void Insert(int Index, const QString& S);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    bool Find(const QString& S, int& Index);
    int IndexOf(const QString& S);
    int IndexOfName(const QString& Name);
    void Sort();
    // A newly allocated zero-terminated UTF-16 copy of Text.
    std::unique_ptr<char16_t[]> GetText();
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(QIODevice& Stream);
    void SaveToFile(const QString& FileName);
    void SaveToStream(QIODevice& Stream);

    int Count();
    int Capacity();
    void SetCapacity(int Capacity);
    TDuplicates Duplicates();
    void SetDuplicates(TDuplicates Duplicates);
    QChar Delimiter();
    void SetDelimiter(QChar Delimiter);
    QString CommaText();
    void SetCommaText(const QString& Text);
    QString DelimitedText();
    void SetDelimitedText(const QString& Text);
    QString Text();
    void SetText(const QString& Text);

    // Copies, never references: the line may change as soon as the lock is released.
    QString Strings(int Index);
    void SetStrings(int Index, const QString& S);
    QString Names(int Index);
    QString Values(const QString& Name);
    void SetValues(const QString& Name, const QString& Value);

    // Takes the lock and returns the inner list; always pair with UnlockList.
    TStringList& LockList();
    void UnlockList();

private:
    // Runs work on the inner list under the lock; the guard also releases it when the inner list
    // raises (a bad index).
    template <typename Work>
    auto withLock(Work&& work) {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        return work(*FList);
    }

    std::recursive_mutex FLock;
    std::unique_ptr<TStringList> FList;
};

}  // namespace vx::base
