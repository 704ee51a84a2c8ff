#pragma once
// The arrangement of the home page's category buttons and its file Category.dat: the component
// stream of the button control in the binary form-file format ("TPF0"). Only the subset the
// control writes is read: the control's own visual properties, skipped, and `Categories` with
// `Caption`, `Color`, `Collapsed` and `Items.Action`. A file is read whole and checked before any
// of it is used; anything else (a cut-off file, a count beyond the data, an unknown property or
// value kind) gives no layout, and the caller keeps the defaults.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::app {

struct TCategory {
    QString Caption;
    quint32 Color = 0;  // 0x00BBGGRR
    bool Collapsed = false;
    QStringList Items;  // action names, in display order
    bool operator==(const TCategory&) const = default;
};
using TCategoryLayout = QList<TCategory>;

// The design state: "Favoriten", "Rirozere Funktionen", "System Werkzeuge".
TCategoryLayout DefaultCategoryLayout();

// Limits of a file that is believed.
inline constexpr int kMaxCategoryFileSize = 256 * 1024;
inline constexpr int kMaxCategories = 32;
inline constexpr int kMaxCategoryItems = 256;  // all categories together

QByteArray WriteCategoryStream(const TCategoryLayout& Layout);
std::optional<TCategoryLayout> ReadCategoryStream(const QByteArray& Data, QString* Why = nullptr);

// Category.dat through the no-follow walk. Load: no layout when missing, unreadable or damaged.
std::optional<TCategoryLayout> LoadCategoryFile(const QString& FileName, QString* Why = nullptr);
bool SaveCategoryFile(const QString& FileName, const TCategoryLayout& Layout);

// 0x00BBGGRR <-> #RRGGBB
quint32 ColorRefFromRgb(quint32 Rgb);
quint32 RgbFromColorRef(quint32 ColorRef);

}  // namespace vx::app
