#pragma once
// What the scanner knows before it runs: its eighteen categories with their language keys and
// levels, the language texts every check and message uses (built-in German texts where no
// language document gives one), and the statistics kept in [SRStatistik] and shown on the home
// page.
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "base/date_time.h"

namespace vx::base {
class LanguageDocument;
class TProfileIniFile;
}  // namespace vx::base

namespace vx::regscan {

constexpr int CategoryCount = 18;

// The category index is the position in this table: the image of the category, the SymbolIndex
// of its findings and the order of the default selection.
enum TCategory : int {
    catUninstall = 0,
    catApplicationPath = 1,
    catCOMActiveX = 2,
    catFileExtensions = 3,
    catHelpAndResources = 4,
    catMostRecentlyUsed = 5,
    catObsoleteStartMenu = 6,
    catProgramShortcuts = 7,
    catApplications = 8,
    catSharedDLLs = 9,
    catSharedFolder = 10,
    catShellExtensions = 11,
    catSoundAndAppEvents = 12,
    catStartupPrograms = 13,
    catWindowsFonts = 14,
    catWindowsFirewall = 15,
    catBrowserHelper = 16,
    catDrivers = 17,
};

struct TCategoryInfo {
    const char* Key;  // language key of the caption, also the value name in [Custom Scan]
    bool Beginner;
    bool Advanced;
};
const std::array<TCategoryInfo, CategoryCount>& Categories();
// The index of a category key (exact), -1 for none.
int CategoryIndexOfKey(const QString& Key);

// Whether anything on this system corresponds to the category: the sort orders of start-menu
// folders, application registrations beyond the desktop entries (which the shortcut check tests),
// event sounds and firewall rules per program exist only in the store.
bool CategoryApplies(int Category);

// Tick masks: bit n = grid row n (the rows in the categories' order). The beginner level ticks
// only rows that can find something here: the start menu's sort orders (row 7) and the event
// sounds (row 13) stay for the levels above.
constexpr int RookieBitField = (1 << 5) | (1 << 6) | (1 << 8) | (1 << 15);
constexpr int ExperiencedBitField = RookieBitField | (1 << 7) | (1 << 13) | (1 << 1) | (1 << 2) | (1 << 4) | (1 << 9) |
                                    (1 << 11) | (1 << 14) | (1 << 16);

// Severities: Priority 0 low, 1 medium, 2 high; the result grid's images 22, 23, 24.
constexpr int SeverityImageBase = 22;
constexpr int ImageOK = 25;
constexpr int ImageInProgress = 26;

// The scanner's texts by key. Keys the language document gives win; without a document (none
// ships) every key has a German built-in text, so captions tell the categories apart.
class TScanTexts {
public:
    TScanTexts();
    // Reads every key of the scanner from the document (null: the built-in texts).
    void LoadLanguageStrings(const vx::base::LanguageDocument* Document);
    QString Text(const QString& Key) const;
    QString operator[](const char* Key) const { return Text(QLatin1String(Key)); }
    // Caption and description of a category.
    QString Caption(int Category) const;
    QString Description(int Category) const;
    void SetText(const QString& Key, const QString& Value) { texts_[Key] = Value; }

private:
    QHash<QString, QString> texts_;
    QHash<QString, QString> descriptions_;
};

// "%s" and "%d" of a language text replaced by the arguments in order.
QString FormatText(const QString& Format, const QStringList& Args);

// ---- statistics ----
struct TScanStatistics {
    int64_t FErrorCounterArray[3] = {0, 0, 0};   // found, low medium high
    int64_t FRepairCounterArray[3] = {0, 0, 0};  // repaired
    int FAnalyseCounter = 0;
    int FRepairCounter = 0;
    vx::base::TDateTime FLastAnalysed = -1;  // -1: never
    vx::base::TDateTime FLastRepaired = -1;
    // The space maker's bar on the home page: maximum and position.
    int RoommakerAll = 0;
    int RoommakerDone = 0;
};

// [SRStatistik]: keys read only when present; a date that cannot be read is "never".
void LoadStatistics(vx::base::TProfileIniFile& Ini, TScanStatistics& Statistics);
void SaveStatistics(vx::base::TProfileIniFile& Ini, const TScanStatistics& Statistics);

// What the home page shows of the statistics.
struct TStatisticsDisplay {
    QString Title;         // lblStatisticTitleHeader
    QString Repairs;       // lblRepairs
    QString Analyses;      // lblAnalyses
    QString LastAnalysed;  // lblLastAnalysed
    // high, medium, low: bar maximum and position and the "found/repaired" label
    int Maximum[3] = {0, 0, 0};
    int Position[3] = {0, 0, 0};
    QString Label[3];
};
// Counters above 100000 start again at 0; with nothing counted yet an example is shown.
TStatisticsDisplay ShowStatistics(TScanStatistics& Statistics, vx::base::TDateTime Now,
                                  const TScanTexts& Texts);
// The program's date-time text ("16.12.2026 14:33:07").
QString GermanDateTimeText(vx::base::TDateTime Value);

}  // namespace vx::regscan
