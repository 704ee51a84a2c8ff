#pragma once
// A web cache of the suite's own kind below the sandbox's local data folder, stand-ins for
// Windows' tools that record how they were called, and a reader of every byte left in the folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "cleaning/ie/web_cache.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace vxtest {

struct TStep {
    QString Item, Step;
    int Code;
};

class WebCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::cleaning::ie::SetWebCachePausesForTesting(0, 5000);
        tools_ = Sandbox::current().makeDir("tools");
        toolLog_ = Sandbox::current().tmpDir() + "/tool-calls.log";
        path_ = std::make_unique<ScopedEnv>("PATH", tools_ + ":/usr/bin:/bin");
        folder_ = QString::fromStdString(Sandbox::current().dataHome()) + QStringLiteral("/Microsoft/Windows/WebCache");
        QDir().mkpath(folder_);
        db_ = folder_ + QStringLiteral("/WebCacheV01.dat");
    }

    // A tool that records its arguments and ends with Status (after Sleep seconds).
    void tool(const std::string& Name, int Status, int Sleep = 0) {
        const std::string path = Sandbox::current().writeFile(
            "tools/" + Name, "#!/bin/sh\necho \"" + Name + " $*\" >> '" + toolLog_ + "'\n" +
                                 (Sleep ? "exec sleep " + std::to_string(Sleep) + "\n" : "") + "exit " +
                                 std::to_string(Status) + "\n");
        chmod(path.c_str(), 0755);
    }
    QStringList toolCalls() const {
        QFile f(QString::fromStdString(toolLog_));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The content folder "INetCache" with one cached page in it.
    QString cachedPage() {
        const QString content = folder_ + "/INetCache";
        QDir().mkpath(content);
        QFile page(content + "/page.htm");
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html>cached</html>");
        return content;
    }
    // A database file of any kind in place of the web cache.
    void writeDatabase(const QByteArray& Data) {
        QFile f(db_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Data);
    }

    void exec(sqlite3* Db, const char* Sql) {
        char* msg = nullptr;
        ASSERT_EQ(sqlite3_exec(Db, Sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    }
    // Containers: id, name, directory; each container table gets the urls.
    struct TContainer {
        int64_t Id;
        QString Name, Directory;
        QStringList Urls;
        bool WithTable = true;
    };
    void makeStore(const std::vector<TContainer>& Containers) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.toUtf8().constData(), &db), SQLITE_OK);
        exec(db, "CREATE TABLE Containers (ContainerID INTEGER, Name TEXT, Directory TEXT)");
        for (const TContainer& c : Containers) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO Containers VALUES (?, ?, ?)", -1, &st, nullptr);
            sqlite3_bind_int64(st, 1, c.Id);
            sqlite3_bind_text(st, 2, c.Name.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, c.Directory.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            if (!c.WithTable) continue;
            const std::string create =
                "CREATE TABLE Container_" + std::to_string(c.Id) + " (EntryId INTEGER PRIMARY KEY, Url TEXT)";
            exec(db, create.c_str());
            for (const QString& url : c.Urls) {
                const std::string insert = "INSERT INTO Container_" + std::to_string(c.Id) + " (Url) VALUES (?)";
                sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
                sqlite3_bind_text(st, 1, url.toUtf8().constData(), -1, SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
                sqlite3_finalize(st);
            }
        }
        sqlite3_close(db);
    }
    // The Urls left in a container table (empty when the table is missing).
    QStringList urlsOf(int64_t Id) {
        QStringList out;
        sqlite3* db = nullptr;
        sqlite3_open_v2(db_.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        const std::string q = "SELECT Url FROM Container_" + std::to_string(Id) + " ORDER BY rowid";
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // Every byte of every file below the WebCache folder, one blob.
    QByteArray allBytes() const {
        QByteArray all;
        QDirIterator it(folder_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    }
    static bool holds(const QByteArray& Bytes, const QString& Text) {
        const QByteArray utf16(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
        return Bytes.contains(Text.toUtf8()) || Bytes.contains(utf16);
    }

    bool run(bool Simulate, int Flags, std::function<bool(const TStep&)> Answer = {}) {
        steps_.clear();
        files_.clear();
        return vx::cleaning::ie::CleanWebCache(
            Simulate, Flags,
            [this, Answer](const QString& Item, const QString& Step, int Code) {
                steps_.push_back({Item, Step, Code});
                return Answer ? Answer(steps_.back()) : true;
            },
            [this](const QString& Path, int) {
                files_ << Path;
                return true;
            });
    }
    const TStep* findStep(const QString& Text) const {
        for (const TStep& s : steps_)
            if (s.Item == Text || s.Step == Text) return &s;
        return nullptr;
    }
    QStringList stepTexts() const {
        QStringList out;
        for (const TStep& s : steps_) out << (s.Item.isEmpty() ? s.Step : s.Item);
        return out;
    }

    std::string tools_, toolLog_;
    std::unique_ptr<ScopedEnv> path_;
    QString folder_, db_;
    std::vector<TStep> steps_;
    QStringList files_;
};

}  // namespace vxtest
