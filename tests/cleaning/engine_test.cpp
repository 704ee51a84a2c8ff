#include "tests/cleaning/cleaning_fixture.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "base/system_level.h"
#include "platform/system_info.h"

namespace vxtest {
namespace {

using vx::cleaning::TActionInfo;
using vx::cleaning::TActionTyp;
using vx::cleaning::TMagicCleaner;

// Every kind answers through a recording handler; the answer of each line can be set.
struct Dispatch {
    QList<std::pair<TActionTyp, QString>> calls;
    QList<const QStringList*> protections;
    void install(TMagicCleaner& e, bool answer = true) {
        for (int k = 0; k < vx::cleaning::atUnknown; ++k) {
            e.SetActionHandler(TActionTyp(k), [this, k, answer](TMagicCleaner&, const QString& line,
                                                              const QStringList* protection) {
                calls.append({TActionTyp(k), line});
                protections.append(protection);
                return answer && !line.contains(QLatin1String("fails"));
            });
        }
    }
};

TEST(GlobalVars, FoldersComeFromTheEnvironment) {
    RecordedEngine e;
    const auto& s = Sandbox::current();
    struct Row {
        const char* name;
        QString value;
    } rows[] = {
        {"%windir%", QStringLiteral("/usr")},
        {"%TEMP%", q(s.tmpDir())},
        {"%APPDATA%", q(s.dataHome())},
        {"%LOCALAPPDATA%", q(s.dataHome())},
        {"%CACHE%", q(s.cacheHome())},
        {"%PROFILE%", q(s.home())},
        {"%CHROME%", q(s.configHome()) + QStringLiteral("/google-chrome")},
        {"%SYSTEMROOT%", QStringLiteral("/")},
        {"%systemroot%", QStringLiteral("/")},
        {"%COOKIES%", QStringLiteral("(((888")},
        {"%NOSUCHNAME%", QStringLiteral("(((888")},
        {"%OPERADB%", QStringLiteral("{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(e->ResolveGlobalVar(QString::fromLatin1(row.name)), row.value) << row.name;
    // Present with an empty value: the folder is known, but Linux has none.
    EXPECT_GE(e->GlobalVars().IndexOf(QStringLiteral("%COOKIES%=")), 0);
    EXPECT_GE(e->GlobalVars().IndexOf(QStringLiteral("%SYSTEMROOT%=")), 0);
    // Sorted without regard to case.
    for (int i = 1; i < e->GlobalVars().Count(); ++i)
        EXPECT_LE(e->GlobalVars().Strings(i - 1).compare(e->GlobalVars().Strings(i), Qt::CaseInsensitive), 0);
    // Firefox's folder counts once it exists.
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%FIREFOX%")), QStringLiteral("(((888"));
    ASSERT_TRUE(QDir().mkpath(q(s.home()) + QStringLiteral("/.mozilla/firefox")));
    RecordedEngine later;
    EXPECT_EQ(later->ResolveGlobalVar(QStringLiteral("%FIREFOX%")), q(s.home()) + QStringLiteral("/.mozilla/firefox"));
}

TEST(GlobalVars, UserDefinedFolderAndOwnPath) {
    RecordedEngine e;
    const QString own = e->OwnPath();
    ASSERT_TRUE(own.endsWith('/'));
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%USERDEF%")) + '/', own);
    EXPECT_TRUE(e->SetUserDefinedPath(QStringLiteral("/backup/plugins")));
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%userdef%")), QStringLiteral("/backup/plugins"));
    EXPECT_TRUE(e->SetUserDefinedPath(QString()));
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%USERDEF%")), QStringLiteral("(((888"));
    e->SetOwnPath(QStringLiteral("/opt/vx/"));
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%USERDEF%")), QStringLiteral("/opt/vx"));
    EXPECT_EQ(e->ResolveGlobalVar(QStringLiteral("%OWN%")), QStringLiteral("/opt/vx"));
    const int count = e->GlobalVars().Count();
    e->AddGlobalVar(QStringLiteral("%X%=1"));
    e->AddGlobalVar(QStringLiteral("%x%=1"));
    EXPECT_EQ(e->GlobalVars().Count(), count + 1);
}

TEST(Dispatch, KindsByFirstField) {
    RecordedEngine e;
    Dispatch d;
    d.install(*e);
    struct Row {
        const char* line;
        int kind;  // -1: unknown
    } rows[] = {
        {"REG|delkey|HKCU\\Software\\X", vx::cleaning::atReg},
        {"regex|export|HKCU\\X", vx::cleaning::atRegExport},
        {"internal|whatever", vx::cleaning::atInternal},
        {" Intern_3 |x", vx::cleaning::atInternal},
        {"file|delete|C:\\data\\*.tmp", vx::cleaning::atFile},
        {"path|deletepath|\\srv\\x", vx::cleaning::atPath},
        {"proc|kill|x", vx::cleaning::atProc},
        {"serv|stop|x", vx::cleaning::atServ},
        {"ini|delsection|x", vx::cleaning::atIni},
        {"ras|x", vx::cleaning::atRas},
        {"com|x", vx::cleaning::atCom},
        {"lsp|x", vx::cleaning::atLSP},
        {"wait|1", vx::cleaning::atWait},
        {"registry|x", -1},
        {"regexport|x", -1},
    };
    const QStringList protection{QStringLiteral("pattern")};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        d.calls.clear();
        e.errors.clear();
        const bool ok = e->ExecuteActionLine(QString::fromLatin1(row.line), &protection);
        if (row.kind < 0) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(d.calls.isEmpty());
            EXPECT_TRUE(e.anyError(QStringLiteral("Aktion: unbekannter Aktionstyp ") +
                                   QString::fromLatin1(row.line).section('|', 0, 0)));
            continue;
        }
        ASSERT_EQ(d.calls.size(), 1);
        EXPECT_EQ(int(d.calls[0].first), row.kind);
        const bool withProtection = row.kind == vx::cleaning::atReg || row.kind == vx::cleaning::atFile ||
                                    row.kind == vx::cleaning::atPath;
        EXPECT_EQ(d.protections.last() != nullptr, withProtection);
    }
    // File and path lines reach their handler with native paths; registry keys keep "\".
    d.calls.clear();
    e->ExecuteActionLine(QStringLiteral("file|delete|C:\\data\\*.tmp|++"), &protection);
    e->ExecuteActionLine(QStringLiteral("path|deletepath|%SYSTEMROOT%\\x"), &protection);
    e->ExecuteActionLine(QStringLiteral("reg|delkey|HKCU\\Software\\X"), &protection);
    EXPECT_EQ(d.calls[0].second, QStringLiteral("file|delete|/data/*.tmp|++"));
    EXPECT_EQ(d.calls[1].second, QStringLiteral("path|deletepath|%SYSTEMROOT%/x"));
    EXPECT_EQ(d.calls[2].second, QStringLiteral("reg|delkey|HKCU\\Software\\X"));
}

TEST(Dispatch, KindsNotBuiltFailTheirLine) {
    RecordedEngine e;
    e->SetActionHandler(vx::cleaning::atFile, nullptr);  // a kind without its handler
    TActionInfo item;
    item.ActionName = QStringLiteral("Unbuilt");
    item.lActions = {QStringLiteral("file|delete|/nothing")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion: Aktionstyp noch nicht verfügbar file")));
    EXPECT_TRUE(e.anyError(QStringLiteral("Untersuchung Aktionselement: nicht erfolgreich file|delete|/nothing")));
}

TEST(Dispatch, ItemsRunEveryLineAndCountFailures) {
    RecordedEngine e;
    Dispatch d;
    d.install(*e);
    QStringList before, after;
    e->OnBeforeAction = [&](const QString& name, TActionTyp) {
        before << name;
        return false;
    };
    e->OnAfterAction = [&](const QString& name, TActionTyp) { after << name; };
    TActionInfo item;
    item.ActionName = QStringLiteral("Two lines");
    item.lActions = {QStringLiteral("file|fails"), QString(), QStringLiteral("reg|ok")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    EXPECT_EQ(d.calls.size(), 2);
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion: Fehler - Parameter, params = 0")));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Untersuchung Aktionselement: 2 Fehler sind aufgetreten")));
    EXPECT_EQ(before.size(), 2);
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(e.indicatorEvents, (QList<std::pair<QString, bool>>{{QStringLiteral("Two lines"), true}}));
    // The undo lines run instead when asked.
    d.calls.clear();
    item.lAntiActions = {QStringLiteral("ini|undo")};
    EXPECT_TRUE(e->ParseActionItem(&item, true));
    ASSERT_EQ(d.calls.size(), 1);
    EXPECT_EQ(d.calls[0].first, vx::cleaning::atIni);
    EXPECT_EQ(e->CurrentAction(), nullptr);
}

TEST(Dispatch, CancelOnTheFirstLine) {
    RecordedEngine e;
    Dispatch d;
    d.install(*e);
    int afterCalls = 0;
    e->OnBeforeAction = [](const QString&, TActionTyp) { return true; };
    e->OnAfterAction = [&](const QString&, TActionTyp) { ++afterCalls; };
    TActionInfo item;
    item.lActions = {QStringLiteral("file|a"), QStringLiteral("file|b")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(d.calls.isEmpty());
    EXPECT_EQ(afterCalls, 0);
    EXPECT_EQ(e.logs.count(QStringLiteral("Abbruch durch Nutzer")), 1);
    EXPECT_FALSE(e->Canceled());
}

TEST(Dispatch, CollectionModeRunsOnlyFileAndPathLinesSilently) {
    RecordedEngine e;
    Dispatch d;
    d.install(*e);
    int events = 0;
    e->OnBeforeAction = [&](const QString&, TActionTyp) {
        ++events;
        return false;
    };
    e->OnAfterAction = [&](const QString&, TActionTyp) { ++events; };
    e->SetCollectionMode(true);
    e->SetReport(true);
    TActionInfo item;
    item.lActions = {QStringLiteral("reg|delkey|HKCU\\X"), QStringLiteral("file|x"), QStringLiteral("path|y")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    ASSERT_EQ(d.calls.size(), 2);
    EXPECT_EQ(d.calls[0].first, vx::cleaning::atFile);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(e.errors.isEmpty());
    EXPECT_TRUE(e.traces.isEmpty());
    EXPECT_TRUE(e.logs.isEmpty());
    EXPECT_TRUE(e.indicatorEvents.isEmpty());
}

TEST(Dispatch, AdministratorItemsNeedTheRights) {
    vx::platform::setAdministratorForTesting(false);
    vx::base::ResetSystemLevelForTesting();
    RecordedEngine e;
    Dispatch d;
    d.install(*e);
    TActionInfo item;
    item.bAdminRequired = true;
    item.lIndicators = {QStringLiteral("osw10")};
    item.lActions = {QStringLiteral("file|x")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(e.anyError(QStringLiteral("Administrator erforderlich - nicht erfüllt")));
    EXPECT_TRUE(d.calls.isEmpty());
    EXPECT_FALSE(e.anyTrace(QStringLiteral("Indicator: START")));
    vx::platform::setAdministratorForTesting(true);
    vx::base::ResetSystemLevelForTesting();
    EXPECT_TRUE(e->ParseActionItem(&item, false));
    vx::platform::setAdministratorForTesting(std::nullopt);
    vx::base::ResetSystemLevelForTesting();
}

TEST(Dispatch, ExceptionsEndTheItemInsideTheEngine) {
    RecordedEngine e;
    int runs = 0;
    e->SetActionHandler(vx::cleaning::atFile, [&](TMagicCleaner&, const QString& line, const QStringList*) -> bool {
        ++runs;
        if (line.contains(QLatin1String("boom"))) throw std::runtime_error("kaputt");
        return true;
    });
    TActionInfo item;
    item.ActionName = QStringLiteral("Thrower");
    item.lActions = {QStringLiteral("file|boom"), QStringLiteral("file|after")};
    bool result = true;
    EXPECT_NO_THROW(result = e->ParseActionItem(&item, false));
    EXPECT_FALSE(result);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(e.anyError(QStringLiteral("Thrower")) && e.anyError(QStringLiteral("file|boom")) &&
                e.anyError(QStringLiteral("kaputt")));
    EXPECT_EQ(e->CurrentAction(), nullptr);

    // An indicator that raises (here through a trace handler) ends the item the same way.
    RecordedEngine f;
    f->OnTrace = [](const QString& t) {
        if (t.startsWith(QLatin1String("Indicator: check"))) throw std::runtime_error("indikator kaputt");
    };
    item.lIndicators = {QStringLiteral("osw10")};
    EXPECT_NO_THROW(result = f->ParseActionItem(&item, false));
    EXPECT_FALSE(result);
    EXPECT_TRUE(f.anyError(QStringLiteral("indikator kaputt")));
    EXPECT_NO_THROW(result = f->IsIndicatorFullfiled(&item, false));
    EXPECT_FALSE(result);
}

TEST(WriteSeam, RefusesEveryChangeOutsideARealRun) {
    const QString target = q(Sandbox::current().tmpDir()) + QStringLiteral("/made-by-handler");
    // A handler that forgets to ask for report mode.
    auto careless = [&](TMagicCleaner& engine, const QString&, const QStringList*) {
        return engine.Writes().Perform(vx::cleaning::TWriteKind::File, target, [&] {
            QFile file(target);
            return file.open(QIODevice::WriteOnly);
        });
    };
    struct Row {
        bool report, collection, written;
    } rows[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.report * 2 + row.collection);
        QFile::remove(target);
        RecordedEngine e;
        e->SetActionHandler(vx::cleaning::atFile, careless);
        int seen = 0;
        e->Writes().SetObserver([&](vx::cleaning::TWriteKind, const QString& t, bool allowed) {
            ++seen;
            EXPECT_EQ(t, target);
            EXPECT_EQ(allowed, row.written);
        });
        e->SetReport(row.report);
        e->SetCollectionMode(row.collection);
        EXPECT_EQ(e->ExecuteActionLine(QStringLiteral("file|x"), nullptr), row.written);
        EXPECT_EQ(QFile::exists(target), row.written);
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(e->Writes().Refusals(), row.written ? 0 : 1);
        // The fault row, silent only where the engine is silent.
        EXPECT_EQ(e.anyError(QStringLiteral("Engine-Fehler")), !row.written && !row.collection);
    }
}

}  // namespace
}  // namespace vxtest
