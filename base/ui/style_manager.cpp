#include "base/ui/style_manager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaEnum>
#include <QStyle>
#include <algorithm>
#include <optional>

#include "base/enc_ini_file.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/ui/indicator_style.h"

namespace vx::ui {
namespace {

const char* const kColorNames[] = {
    "scBorder",
    "scButtonDisabled",
    "scButtonFocused",
    "scButtonHot",
    "scButtonNormal",
    "scButtonPressed",
    "scCategoryButtons",
    "scCategoryButtonsGradientBase",
    "scCategoryButtonsGradientEnd",
    "scCategoryPanelGroup",
    "scEdit",
    "scGenericBackground",
    "scGenericGradientBase",
    "scGenericGradientEnd",
    "scListBox",
    "scPanel",
    "scSplitter",
    "scToolBarGradientBase",
    "scToolBarGradientEnd",
};
constexpr int kColorCount = sizeof kColorNames / sizeof *kColorNames;

const char* const kFontNames[] = {
    "sfButtonTextDisabled",
    "sfButtonTextFocused",
    "sfButtonTextHot",
    "sfButtonTextNormal",
    "sfButtonTextPressed",
    "sfCaptionTextNormal",
    "sfCategoryPanelGroupHeaderNormal",
    "sfCatgeoryButtonsNormal",
    "sfCheckBoxTextNormal",
    "sfEditBoxTextNormal",
    "sfGridItemFixedNormal",
    "sfListItemTextNormal",
    "sfPanelTextNormal",
    "sfTabTextActiveHot",
    "sfTabTextActiveNormal",
    "sfTabTextInactiveDisabled",
    "sfTextLabelHot",
};
constexpr int kFontCount = sizeof kFontNames / sizeof *kFontNames;

struct Registry {
    QMap<QString, TVisualStyle> styles;
    QString active;
    std::optional<QPalette> systemPalette;
    QString systemStyleSheet;
    TVisualStyle systemStyle;
};

Registry& registry() {
    static Registry r;
    return r;
}

int indexOf(const char* const* names, int count, const QString& key) {
    for (int i = 0; i < count; ++i)
        if (key == QLatin1String(names[i])) return i;
    return -1;
}

bool parseColor(const QString& text, QColor& color) {
    color = QColor(text.trimmed());
    return color.isValid();
}

void remember() {
    Registry& r = registry();
    if (!r.systemPalette) {
        r.systemPalette = QApplication::palette();
        r.systemStyleSheet = qApp ? qApp->styleSheet() : QString();
    }
}

}  // namespace

const char* StyleColorName(TStyleColor role) {
    return kColorNames[static_cast<int>(role)];
}
const char* StyleFontName(TStyleFont role) {
    return kFontNames[static_cast<int>(role)];
}

TVisualStyle StyleFromPalette(const QPalette& p, const QString& name) {
    TVisualStyle s;
    s.Name = name;
    s.Palette = p;
    const QColor window = p.color(QPalette::Active, QPalette::Window);
    const QColor button = p.color(QPalette::Active, QPalette::Button);
    const QColor text = p.color(QPalette::Active, QPalette::WindowText);
    const QColor buttonText = p.color(QPalette::Active, QPalette::ButtonText);
    const bool dark = window.lightness() < 128;
    auto shade = [dark](const QColor& c, int amount) {
        return dark ? c.lighter(100 + amount) : c.darker(100 + amount);
    };
    auto set = [&s](TStyleColor role, const QColor& c) { s.Colors[static_cast<int>(role)] = c; };
    auto font = [&s](TStyleFont role, const QColor& c) { s.Fonts[static_cast<int>(role)] = c; };

    set(TStyleColor::scBorder, p.color(QPalette::Active, QPalette::Mid));
    set(TStyleColor::scButtonDisabled, p.color(QPalette::Disabled, QPalette::Button));
    set(TStyleColor::scButtonFocused, p.color(QPalette::Active, QPalette::Highlight));
    set(TStyleColor::scButtonHot, shade(button, 15));
    set(TStyleColor::scButtonNormal, button);
    set(TStyleColor::scButtonPressed, shade(button, 30));
    set(TStyleColor::scCategoryButtons, button);
    set(TStyleColor::scCategoryButtonsGradientBase, button);
    set(TStyleColor::scCategoryButtonsGradientEnd, shade(button, 8));
    set(TStyleColor::scCategoryPanelGroup, window);
    set(TStyleColor::scEdit, p.color(QPalette::Active, QPalette::Base));
    set(TStyleColor::scGenericBackground, window);
    set(TStyleColor::scGenericGradientBase, window);
    set(TStyleColor::scGenericGradientEnd, shade(window, 6));
    set(TStyleColor::scListBox, p.color(QPalette::Active, QPalette::Base));
    set(TStyleColor::scPanel, window);
    set(TStyleColor::scSplitter, p.color(QPalette::Active, QPalette::Mid));
    set(TStyleColor::scToolBarGradientBase, window);
    set(TStyleColor::scToolBarGradientEnd, shade(window, 8));

    font(TStyleFont::sfButtonTextDisabled, p.color(QPalette::Disabled, QPalette::ButtonText));
    font(TStyleFont::sfButtonTextFocused, p.color(QPalette::Active, QPalette::HighlightedText));
    font(TStyleFont::sfButtonTextHot, buttonText);
    font(TStyleFont::sfButtonTextNormal, buttonText);
    font(TStyleFont::sfButtonTextPressed, buttonText);
    font(TStyleFont::sfCaptionTextNormal, text);
    font(TStyleFont::sfCategoryPanelGroupHeaderNormal, text);
    font(TStyleFont::sfCatgeoryButtonsNormal, buttonText);
    font(TStyleFont::sfCheckBoxTextNormal, text);
    font(TStyleFont::sfEditBoxTextNormal, p.color(QPalette::Active, QPalette::Text));
    font(TStyleFont::sfGridItemFixedNormal, buttonText);
    font(TStyleFont::sfListItemTextNormal, p.color(QPalette::Active, QPalette::Text));
    font(TStyleFont::sfPanelTextNormal, text);
    font(TStyleFont::sfTabTextActiveHot, text);
    font(TStyleFont::sfTabTextActiveNormal, text);
    font(TStyleFont::sfTabTextInactiveDisabled, p.color(QPalette::Disabled, QPalette::WindowText));
    font(TStyleFont::sfTextLabelHot, p.color(QPalette::Active, QPalette::Link));
    return s;
}

bool TStyleManager::LoadFromFile(const QString& fileName, TVisualStyle& style, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    const QString text = QString::fromUtf8(file.readAll());

    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    QString name, section, sheet;
    QPalette palette;
    QHash<int, QColor> colors, fonts;
    bool inSheet = false;
    int lineNo = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        ++lineNo;
        if (inSheet) {
            sheet += raw + QLatin1Char('\n');
            continue;
        }
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            inSheet = section.compare(QLatin1String("StyleSheet"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) return fail(QStringLiteral("line %1: no key=value").arg(lineNo));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        QColor color;
        if (section == QLatin1String("Style")) {
            if (key == QLatin1String("Name")) name = value;
        } else if (section == QLatin1String("Palette")) {
            QString roleName = key;
            int group = -1;
            if (const int dot = key.indexOf(QLatin1Char('.')); dot > 0) {
                bool ok = false;
                group = groups.keyToValue(key.left(dot).toLatin1().constData(), &ok);
                if (!ok) return fail(QStringLiteral("line %1: unknown colour group").arg(lineNo));
                roleName = key.mid(dot + 1);
            }
            bool ok = false;
            const int role = roles.keyToValue(roleName.toLatin1().constData(), &ok);
            if (!ok || role >= QPalette::NColorRoles)
                return fail(QStringLiteral("line %1: unknown palette role").arg(lineNo));
            if (!parseColor(value, color))
                return fail(QStringLiteral("line %1: bad colour").arg(lineNo));
            if (group < 0)
                palette.setColor(static_cast<QPalette::ColorRole>(role), color);
            else
                palette.setColor(static_cast<QPalette::ColorGroup>(group),
                                 static_cast<QPalette::ColorRole>(role), color);
        } else if (section == QLatin1String("StyleColors") ||
                   section == QLatin1String("StyleFonts")) {
            const bool isColor = section == QLatin1String("StyleColors");
            const int index = isColor ? indexOf(kColorNames, kColorCount, key)
                                      : indexOf(kFontNames, kFontCount, key);
            if (index < 0) continue;  // roles of later versions
            if (!parseColor(value, color))
                return fail(QStringLiteral("line %1: bad colour").arg(lineNo));
            (isColor ? colors : fonts)[index] = color;
        }
    }
    if (name.isEmpty()) return fail(QStringLiteral("no [Style] Name"));

    style = StyleFromPalette(palette, name);
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) style.Colors[it.key()] = it.value();
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) style.Fonts[it.key()] = it.value();
    style.StyleSheet = sheet;
    style.FileName = fileName;
    return true;
}

bool TStyleManager::RegisterStyleFile(const QString& fileName) {
    TVisualStyle style;
    if (!LoadFromFile(fileName, style)) return false;
    registry().styles.insert(style.Name, style);
    return true;
}

QStringList TStyleManager::StyleNames() {
    QStringList names = registry().styles.keys();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    return names;
}

bool TStyleManager::IsStyleRegistered(const QString& name) {
    return registry().styles.contains(name);
}

bool TStyleManager::TrySetStyle(const QString& name) {
    Registry& r = registry();
    if (!name.isEmpty() && !r.styles.contains(name)) return false;
    remember();
    if (name.isEmpty()) {
        QApplication::setPalette(*r.systemPalette);
        if (qApp) qApp->setStyleSheet(r.systemStyleSheet);
        r.active.clear();
        return true;
    }
    const TVisualStyle& style = r.styles[name];
    // The palette-faithful style draws every role as the style file gives it.
    if (!dynamic_cast<TIndicatorFrameStyle*>(QApplication::style()))
        QApplication::setStyle(new TIndicatorFrameStyle);
    QApplication::setPalette(style.Palette);
    if (qApp) qApp->setStyleSheet(style.StyleSheet);
    r.active = name;
    return true;
}

QString TStyleManager::ActiveStyleName() {
    return registry().active;
}

const TVisualStyle& TStyleManager::ActiveStyle() {
    Registry& r = registry();
    if (!r.active.isEmpty()) return r.styles[r.active];
    r.systemStyle = StyleFromPalette(QApplication::palette());
    return r.systemStyle;
}

void TStyleManager::Reset() {
    Registry& r = registry();
    if (r.systemPalette) {
        QApplication::setPalette(*r.systemPalette);
        if (qApp) qApp->setStyleSheet(r.systemStyleSheet);
    }
    r.styles.clear();
    r.active.clear();
}

int LoadStylesFromThemesFolder(const QString& folder) {
    int count = 0;
    const QDir dir(folder);
    for (const QString& entry :
         dir.entryList({QStringLiteral("*.vsf")}, QDir::Files | QDir::Readable, QDir::Name))
        if (TStyleManager::RegisterStyleFile(dir.filePath(entry))) ++count;
    return count;
}

int LoadStylesFromThemesFolder() {
    // Called before the application object exists, so the program file is asked for directly.
    QString programFolder;
    if (QCoreApplication::instance())
        programFolder = QCoreApplication::applicationDirPath();
    else
        programFolder =
            QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return LoadStylesFromThemesFolder(programFolder + QStringLiteral("/Themes"));
}

void ApplyUsersSuiteStyle() {
    const QString fallback = QStringLiteral("Windows10 Dark");
    QString style = fallback;
    const QString ini = vx::base::GetAppDataFolder() + QStringLiteral("VXQuillmark/Rirozere.ini");
    vx::base::TProfileIniFile::SetAsideIfDamaged(ini);
    if (QFileInfo::exists(ini)) {
        try {
            vx::base::TEncIniFile settings(ini);
            style = settings.ReadString(QStringLiteral("Settings"), QStringLiteral("Style"), style);
        } catch (const std::exception&) {
            // An unreadable settings file leaves the suite's own first style.
        }
    }
    if (!TStyleManager::TrySetStyle(style)) TStyleManager::TrySetStyle(fallback);
}

}  // namespace vx::ui
