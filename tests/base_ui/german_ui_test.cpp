// Qt's own texts and the formatting of dates are German in every program of the suite, whatever
// language the session has.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

#include "base/ui/german_ui.h"

TEST(GermanUi, QtsOwnButtonsAndTheDatesAreGerman) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(vx::ui::InstallGermanUi(*QCoreApplication::instance()))
        << "Qt's German translations (qt6-translations-l10n) are missing";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Ja"));
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 1), QStringLiteral("d. MMMM yyyy")),
              QStringLiteral("1. März 2024"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
}
