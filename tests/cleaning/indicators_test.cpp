#include "tests/cleaning/cleaning_fixture.h"

#include <QDir>
#include <QFileInfo>

namespace vxtest {
namespace {

using vx::cleaning::TActionInfo;

bool holds(RecordedEngine& e, const QStringList& lines) {
    TActionInfo item;
    item.lIndicators = lines;
    return e->IsIndicatorFullfiled(&item, false);
}

class Indicators : public ::testing::Test {
protected:
    void SetUp() override {
        setUserDword(QStringLiteral("Software\\VxInd"), QStringLiteral("Version"), 5);
        setUserDword(QStringLiteral("Software\\VxInd"), QStringLiteral("Flag"), 1);
        setUserString(QStringLiteral("Software\\VxInd"), QStringLiteral("Name"), QStringLiteral("AbC"));
        setUserString(QStringLiteral("Software\\VxInd"), QString(), QStringLiteral("default text"));
        file = q(Sandbox::current().writeFile("home-ind/Mixed Case/File.TXT", "x"));
    }
    QString file;
};

TEST_F(Indicators, RegistryValuesAgainstTheirReference) {
    struct Row {
        const char* line;
        bool result;
        const char* error;  // a part of an error row, or null for none
    } rows[] = {
        {"HKCU|Software\\VxInd", true, nullptr},
        {"HKEY_CURRENT_USER|Software\\Missing", false, nullptr},
        {"HKCU|Software\\VxInd|Version|n|5", true, nullptr},
        {"HKCU|Software\\VxInd|Version|n|6", false, nullptr},
        {"HKCU|Software\\VxInd|Version|n|five", false, "Parameter 5 ist keine Zahl"},
        {"HKCU|Software\\VxInd|Name|s|abc", true, nullptr},
        {"HKCU|Software\\VxInd|Name|s|xyz", false, nullptr},
        {"HKCU|Software\\VxInd|Flag|b|1", true, nullptr},
        {"HKCU|Software\\VxInd|Flag|b|0", false, nullptr},
        {"HKCU|Software\\VxInd|Flag|b|2", false, "kein Wahrheitswert (0 oder 1)"},
        {"HKCU|Software\\VxInd|Flag|x|1", false, "Typ in Parameter 4"},
        {"HKCU|Software\\VxInd|Flag|n", false, "keinen bekannten Typ"},
        {"HKCU|Software\\VxInd|Nothing", false, "REGVALUE fehlt"},
        {"HKCU|Software\\VxInd|Standard", true, nullptr},
        {"HKCU|Software\\VxInd|default|s|DEFAULT TEXT", true, nullptr},
        {"HKCU|Software\\VxInd|Name|n|1", false, "kein INTEGER"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        RecordedEngine e;
        EXPECT_EQ(holds(e, {QString::fromLatin1(row.line)}), row.result);
        if (row.error) {
            EXPECT_TRUE(e.anyError(QString::fromLatin1(row.error))) << e.errors.join('\n').toStdString();
        }
    }
}

TEST_F(Indicators, AlternativesLinesPathsAndVersions) {
    const QString missing = q(Sandbox::current().tmpDir()) + QStringLiteral("/none.txt");
    struct Row {
        QStringList lines;
        bool result;
    } rows[] = {
        {{QStringLiteral("hkcu|software\\vxind+or+") + missing}, true},
        {{QStringLiteral("hkcu|software\\vxmissing+or+") + file}, true},
        {{QStringLiteral("hkcu|software\\vxmissing+or+") + missing}, false},
        // Lower-cased before the test, so the path is found again without case.
        {{file}, true},
        {{QStringLiteral("C:") + QString(file).replace('/', '\\')}, true},
        {{QFileInfo(file).path()}, true},
        {{QStringLiteral("osw10")}, true},
        {{QStringLiteral("OSW81")}, false},
        {{QStringLiteral("+or+")}, false},
        {{QString()}, false},
        {{}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines.join(' ').toStdString());
        RecordedEngine e;
        EXPECT_EQ(holds(e, row.lines), row.result);
    }
}

TEST_F(Indicators, EveryLineIsTracedAndAllMustHold) {
    RecordedEngine e;
    EXPECT_FALSE(holds(e, {QStringLiteral("osw10"), QStringLiteral("hkcu|software\\vxmissing")}));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Indicator: hkcu|software\\vxmissing")));
    EXPECT_TRUE(e.logs.contains(QStringLiteral("Voraussetzungen nicht erfüllt")));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Indicator: Ende")));
    // In an item the failed conditions stop it before any line.
    TActionInfo item;
    item.ActionName = QStringLiteral("Cond");
    item.lIndicators = {QStringLiteral("osw7")};
    item.lActions = {QStringLiteral("file|x")};
    EXPECT_FALSE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktionsvoraussetzung nicht erfüllt.")));
    EXPECT_FALSE(e.anyError(QStringLiteral("noch nicht verfügbar")));
    EXPECT_EQ(e.indicatorEvents.last(), (std::pair<QString, bool>{QStringLiteral("Cond"), false}));
}

}  // namespace
}  // namespace vxtest
