#include "base/thread_string_list.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace vx::base;

TEST(ThreadStringList, ConcurrentAddsLoseNothing) {
    TThreadStringList list;
    constexpr int kThreads = 8, kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&list, t] {
            for (int i = 0; i < kLines; ++i) list.Add(QStringLiteral("%1/%2").arg(t).arg(i));
        });
    }
    for (auto& thread : threads) thread.join();

    ASSERT_EQ(list.Count(), kThreads * kLines);
    TStringList& inner = list.LockList();
    QSet<QString> seen;
    for (int i = 0; i < inner.Count(); ++i) seen.insert(inner.Strings(i));
    list.UnlockList();
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST(ThreadStringList, LockListIsReentrantAndBlocksOthers) {
    TThreadStringList list;
    std::atomic<bool> otherDone{false};
    TStringList& inner = list.LockList();
    inner.Add("eins");
    EXPECT_EQ(list.Add("zwei"), 1);  // the holder may still use the locked operations

    std::thread other([&] {
        list.Add("fremd");
        otherDone = true;
    });
    // The other thread must wait for UnlockList whatever happens meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(otherDone);
    inner.Add("drei");
    list.UnlockList();
    other.join();
    EXPECT_EQ(list.Text(), "eins\r\nzwei\r\ndrei\r\nfremd\r\n");
}

TEST(ThreadStringList, IndexErrorReleasesTheLock) {
    TThreadStringList list;
    EXPECT_THROW(list.Delete(3), EStringListError);
    EXPECT_THROW(list.Strings(0), EStringListError);
    auto add = std::async(std::launch::async, [&] { return list.Add("danach"); });
    ASSERT_EQ(add.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the lock stayed taken";
    EXPECT_EQ(add.get(), 0);
}

TEST(ThreadStringList, ForwardsToTheInnerList) {
    TThreadStringList list;
    const auto empty = list.GetText();
    EXPECT_EQ(empty[0], u'\0');

    list.SetCommaText("c,\"a b\",B");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf("b"), 2);  // case-insensitive
    list.Sort();
    EXPECT_EQ(list.CommaText(), "\"a b\",B,c");
    int index = -1;
    EXPECT_TRUE(list.Find("C", index));
    EXPECT_EQ(index, 2);
    list.Exchange(0, 2);
    list.Insert(1, "x=1");
    list.SetValues("y", "2");
    EXPECT_EQ(list.IndexOfName("X"), 1);
    EXPECT_EQ(list.Values("y"), "2");
    EXPECT_EQ(list.Names(1), "x");
    list.SetStrings(0, "erste");
    list.Delete(2);
    EXPECT_EQ(list.Text(), "erste\r\nx=1\r\na b\r\ny=2\r\n");

    const auto text = list.GetText();
    EXPECT_EQ(QString::fromUtf16(text.get()), list.Text());
}
