#pragma once
// UTaskTypes: what the main program and the three task programs agree on — the task record, its
// two enumerations with their display names, and the lookup of a sibling program's folder.
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vx::base {

// One byte each in the record.
enum TTaskFrequency : uint8_t { tfOneShot, tfHourly, tfDaily, tfWeekly, tfWindowstart };
enum TTaskApplication : uint8_t {
    taShredder,
    taDovevode5,
    taOrvane,
    taKestrid,
    taJobtender,
    taScheduler,
    taWipezone,
    taRegScan
};

// The task record: one fixed 6264-byte little-endian layout, used alike as the task-list entry
// ("Schedule8.dat"), the one-click task file and the message on the task queue. The three texts
// are zero-terminated UTF-16 inside their arrays; writers copy at most 260, 2600 and 260 units.
struct TShredderTask {
    uint8_t Aktiv;                    // Boolean
    TTaskApplication Auftrag;
    uint8_t ShutDown;                 // Boolean
    uint8_t alignment1[5];
    double Ausfuehrungszeit;          // TDateTime
    TTaskFrequency Zeitplan;
    uint8_t alignment2;
    char16_t Beschreibung[261];
    char16_t Kommando[2601];
    char16_t UID[261];

    // Text of a field: the units up to the first zero, or the whole array without one.
    static QString fieldText(const char16_t* field, size_t capacity);
    // Writes text cut to capacity − 1 units, zero-filling the rest.
    static void setFieldText(char16_t* field, size_t capacity, const QString& text);

    QString BeschreibungText() const { return fieldText(Beschreibung, 261); }
    QString KommandoText() const { return fieldText(Kommando, 2601); }
    QString UIDText() const { return fieldText(UID, 261); }
    void SetBeschreibung(const QString& t) { setFieldText(Beschreibung, 261, t); }
    void SetKommando(const QString& t) { setFieldText(Kommando, 2601, t); }
    void SetUID(const QString& t) { setFieldText(UID, 261, t); }
};
using TPShredderTask = TShredderTask*;

static_assert(sizeof(TShredderTask) == 6264);
static_assert(offsetof(TShredderTask, Ausfuehrungszeit) == 8);
static_assert(offsetof(TShredderTask, Zeitplan) == 16);
static_assert(offsetof(TShredderTask, Beschreibung) == 18);
static_assert(offsetof(TShredderTask, Kommando) == 540);
static_assert(offsetof(TShredderTask, UID) == 5742);
static_assert(sizeof(double) == 8 && std::endian::native == std::endian::little,
              "the record is little-endian IEEE; this build copies it as it lies in memory");

// Display names, filled from the resource texts when the program starts (static initialisation)
// and read-only afterwards. TaskApplicationNames has entries for taShredder .. taScheduler only.
extern const QStringList TaskFrequencyNames;
extern const QStringList TaskApplicationNames;

// The key below the hives that holds a program's RootDir; empty for a program with none.
QString RootDirKeyOf(TTaskApplication App);
// The folder of a suite program from its RootDir value (current user first, then machine);
// empty when none is stored. A RootDir of another type than text raises ERegistryException.
QString GetRootDir(TTaskApplication App);
QString ReadRootDirValue(const QString& KeyPath);

}  // namespace vx::base
