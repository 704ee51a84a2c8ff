// Special functions: the clean-up presets on the VolumeCaches keys of the test's own store, the
// rows of a simulation, undefined numbers, and the clean-up program this system does not have.
#include <gtest/gtest.h>

#include "base/registry.h"
#include "cleaning/cleanup_presets.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;
using vx::base::HKEY_LOCAL_MACHINE;
using vx::base::TRegistry;

const QString kRoot = QString::fromLatin1(VolumeCachesKey);

void handler(const QString& name, const QStringList& dwords) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kRoot + QLatin1Char('\\') + name, true)) << name.toStdString();
    for (const QString& value : dwords) reg.WriteInteger(value, 7);
}

// The value of a handler key, or -1 when it has none.
int valueOf(const QString& name, const QString& value) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kRoot + QLatin1Char('\\') + name) || !reg.ValueExists(value)) return -1;
    return reg.ReadInteger(value);
}

class SpecialFunction : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's part of the store is written by administrators only.
        if (!isRoot()) GTEST_SKIP() << "the store's HKEY_LOCAL_MACHINE needs root";
        handler(QStringLiteral("Old ChkDsk Files"), {QStringLiteral("StateFlags")});
        handler(QStringLiteral("Setup Log Files"), {QStringLiteral("StateFlags"), QStringLiteral("StateFlags3762")});
        handler(QStringLiteral("Thumbnail Cache"), {QStringLiteral("Autorun")});
        handler(QStringLiteral("Fremd"), {QStringLiteral("Sonstiges")});
    }
    TLogRow log = [this](const QString& text, int image, int kind) {
        rows << QStringLiteral("%1|%2|%3").arg(kind).arg(image).arg(text);
    };
    QStringList rows;
};

TEST_F(SpecialFunction, PresetForOneHandlerSelectsItAndClearsTheOthers) {
    EXPECT_TRUE(PrepareCleanupPreset(3));
    EXPECT_EQ(valueOf(QStringLiteral("Old ChkDsk Files"), QStringLiteral("StateFlags3762")), 2);
    EXPECT_EQ(valueOf(QStringLiteral("Setup Log Files"), QStringLiteral("StateFlags3762")), 0) << "an old preset is cleared";
    EXPECT_EQ(valueOf(QStringLiteral("Thumbnail Cache"), QStringLiteral("StateFlags")), 0) << "Autorun only: StateFlags 0 first";
    EXPECT_EQ(valueOf(QStringLiteral("Thumbnail Cache"), QStringLiteral("StateFlags3762")), 0);
    EXPECT_EQ(valueOf(QStringLiteral("Fremd"), QStringLiteral("StateFlags3762")), -1) << "neither value: untouched";
    EXPECT_EQ(valueOf(QStringLiteral("Fremd"), QStringLiteral("StateFlags")), -1);
    EXPECT_EQ(valueOf(QStringLiteral("Old ChkDsk Files"), QStringLiteral("StateFlags")), 7);
}

TEST_F(SpecialFunction, PresetSixteenSelectsEveryHandler) {
    EXPECT_TRUE(PrepareCleanupPreset(16));
    for (const char* name : {"Old ChkDsk Files", "Setup Log Files", "Thumbnail Cache"})
        EXPECT_EQ(valueOf(QLatin1String(name), QStringLiteral("StateFlags3762")), 2) << name;
    EXPECT_EQ(valueOf(QStringLiteral("Fremd"), QStringLiteral("StateFlags3762")), -1);
    EXPECT_FALSE(PrepareCleanupPreset(17));
    EXPECT_FALSE(PrepareCleanupPreset(-1));
    // A handler this store does not have: nothing selected.
    EXPECT_FALSE(PrepareCleanupPreset(0));
}

TEST_F(SpecialFunction, ASimulationWritesTwoRowsAndChangesNothing) {
    EXPECT_TRUE(DoSpecialFunction(QStringLiteral("intern|SAGE_3"), true, log));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0|13|Spezialfunktion Alte Checkdisk Dateien - Bereite vor ..."),
                                 QStringLiteral("0|-1|Alte Checkdisk Dateien Bereinigung (Simulation) beendet ...")}));
    EXPECT_EQ(valueOf(QStringLiteral("Old ChkDsk Files"), QStringLiteral("StateFlags3762")), -1);
    EXPECT_EQ(valueOf(QStringLiteral("Setup Log Files"), QStringLiteral("StateFlags3762")), 7);
}

TEST_F(SpecialFunction, UndefinedNumbersAreAnErrorRow) {
    for (const char* line : {"intern|SAGE_17", "intern|sage_3", "intern|SAGE_3|x", "intern|SAGE_"}) {
        rows.clear();
        EXPECT_FALSE(DoSpecialFunction(QLatin1String(line), true, log)) << line;
        EXPECT_EQ(rows, QStringList{QStringLiteral("2|12|Fehler: Spezialfunktion nicht definiert ...")}) << line;
    }
}

TEST_F(SpecialFunction, AnInternLineWithoutTheMarkerIsLeftAlone) {
    for (const char* line : {"intern_9", "intern|irgendwas", "intern"}) {
        for (const bool report : {true, false}) {
            rows.clear();
            EXPECT_TRUE(DoSpecialFunction(QLatin1String(line), report, log)) << line;
            EXPECT_TRUE(rows.isEmpty()) << line << ": " << rows.join('\n').toStdString();
        }
    }
}

TEST_F(SpecialFunction, TheCleanUpProgramIsMissingHereAndThatFails) {
    EXPECT_FALSE(DoSpecialFunction(QStringLiteral("intern|SAGE_3"), false, log));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], QStringLiteral("0|13|Vorbereitung erfolgreich, starte Bereinigung..."));
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("2|12|Fehler: Bereinigung Alte Checkdisk Dateien nicht möglich - ")));
    EXPECT_TRUE(rows[2].contains(QStringLiteral("CleanMgr.exe")));
    EXPECT_EQ(valueOf(QStringLiteral("Old ChkDsk Files"), QStringLiteral("StateFlags3762")), 2) << "the preset stays";
    // Where it starts and ends, the function is done.
    rows.clear();
    QStringList started;
    const TCleanupStarter starter = [&](const QString& program, const QStringList& args, QString&) {
        started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    };
    EXPECT_TRUE(DoSpecialFunction(QStringLiteral("intern|SAGE_16"), false, log, starter));
    EXPECT_TRUE(started.value(0).endsWith(QStringLiteral("/CleanMgr.exe /sagerun:3762")));
    EXPECT_EQ(rows.last(), QStringLiteral("0|-1|Bereinigung Beseitigt alle Logs, Kataloge, Altdateien, "
                                          "Zwischendateien, Update und Upgrade-Dateien beendet ..."));
}

TEST_F(SpecialFunction, NoHandlerSelectedIsAnErrorRowAndNothingStarts) {
    bool started = false;
    const TCleanupStarter starter = [&](const QString&, const QStringList&, QString&) { return started = true; };
    EXPECT_FALSE(DoSpecialFunction(QStringLiteral("intern|SAGE_0"), false, log, starter));
    EXPECT_FALSE(started);
    EXPECT_EQ(rows.last(), QStringLiteral("2|12|Fehler Vorbereitung zum Entfernen Alte Setup Dateien nicht möglich"));
}

TEST_F(SpecialFunction, TheEngineTakesTheFunctionsAnswerAsTheLinesResult) {
    RecordedEngine e;
    e->OnDoInternAction = [this](const QString& line, bool report) { return DoSpecialFunction(line, report, log); };
    auto* item = new TActionInfo;
    item->ActionName = QStringLiteral("Cleanup");
    item->lActions = {QStringLiteral("intern|SAGE_17")};
    e->SetReport(true);
    EXPECT_FALSE(e->ParseActionItem(item, false));
    item->lActions = {QStringLiteral("intern|SAGE_3")};
    EXPECT_TRUE(e->ParseActionItem(item, false));
    DisposeActionInfo(item);
}

}  // namespace
}  // namespace vxtest
