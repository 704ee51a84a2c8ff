#pragma once
// Visual styles of the desktop programs. A style file ("*.vsf" in the "Themes" folder beside the
// program) is our own text format: the style's name, a Qt palette, the colour roles the theme
// adaptation reads (style colours sc..., style font colours sf...) and a Qt style sheet:
//
//   [Style]
//   Name=Windows10 Dark
//   [Palette]
//   Window=#2B2B2B            (roles of QPalette; "Disabled.WindowText=#7A7A7A" for a colour group)
//   [StyleColors]
//   scPanel=#2B2B2B
//   [StyleFonts]
//   sfPanelTextNormal=#F0F0F0
//   [StyleSheet]
//   ...the rest of the file is the style sheet...
//
// Roles a file leaves out are derived from its palette. Switching the style sets the application's
// palette and style sheet; the pack colours of single widgets follow through TThemeAdaptor.
#include <QColor>
#include <QHash>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace vx::ui {

// Style colour roles.
enum class TStyleColor {
    scBorder,
    scButtonDisabled,
    scButtonFocused,
    scButtonHot,
    scButtonNormal,
    scButtonPressed,
    scCategoryButtons,
    scCategoryButtonsGradientBase,
    scCategoryButtonsGradientEnd,
    scCategoryPanelGroup,
    scEdit,
    scGenericBackground,
    scGenericGradientBase,
    scGenericGradientEnd,
    scListBox,
    scPanel,
    scSplitter,
    scToolBarGradientBase,
    scToolBarGradientEnd,
};

// Style font colour roles.
enum class TStyleFont {
    sfButtonTextDisabled,
    sfButtonTextFocused,
    sfButtonTextHot,
    sfButtonTextNormal,
    sfButtonTextPressed,
    sfCaptionTextNormal,
    sfCategoryPanelGroupHeaderNormal,
    sfCatgeoryButtonsNormal,
    sfCheckBoxTextNormal,
    sfEditBoxTextNormal,
    sfGridItemFixedNormal,
    sfListItemTextNormal,
    sfPanelTextNormal,
    sfTabTextActiveHot,
    sfTabTextActiveNormal,
    sfTabTextInactiveDisabled,
    sfTextLabelHot,
};

const char* StyleColorName(TStyleColor role);
const char* StyleFontName(TStyleFont role);

struct TVisualStyle {
    QString Name;
    QString FileName;
    QPalette Palette;
    QHash<int, QColor> Colors;  // by TStyleColor, every role filled
    QHash<int, QColor> Fonts;   // by TStyleFont, every role filled
    QString StyleSheet;

    QColor Color(TStyleColor role) const { return Colors.value(static_cast<int>(role)); }
    QColor FontColor(TStyleFont role) const { return Fonts.value(static_cast<int>(role)); }
};

class TStyleManager {
  public:
    // Reads a style file; false (with the reason) when it is not a valid style.
    static bool LoadFromFile(const QString& fileName, TVisualStyle& style, QString* why = nullptr);
    // Registers a style file when it is valid; a style of the same name is replaced.
    static bool RegisterStyleFile(const QString& fileName);
    static QStringList StyleNames();  // sorted
    static bool IsStyleRegistered(const QString& name);

    // Switches to a registered style; false and nothing changed when there is no such style.
    // An empty name switches to the system look.
    static bool TrySetStyle(const QString& name);
    static QString ActiveStyleName();  // empty: the system look
    // The active style; for the system look one derived from the application's palette.
    static const TVisualStyle& ActiveStyle();

    // Forgets every registered style and returns to the system look (tests, shutdown).
    static void Reset();
};

// Builds a style from a palette alone: every role derived (the system look, and roles a file
// leaves out).
TVisualStyle StyleFromPalette(const QPalette& palette, const QString& name = QString());

// Registers every valid "*.vsf" in folder; returns how many. A missing folder registers nothing.
int LoadStylesFromThemesFolder(const QString& folder);
// The "Themes" folder beside the program file.
int LoadStylesFromThemesFolder();

// The style the user chose for the suite ([Settings] Style of the main program's Rirozere.ini in
// the per-user data folder), for the companion programs; "Windows10 Dark" where that one cannot be
// set. Needs the application object and the loaded styles.
void ApplyUsersSuiteStyle();

}  // namespace vx::ui
