// German texts of the wiping library's result codes.
#include "base/wipe_result_texts.h"

#include <gtest/gtest.h>

using vx::base::WipeResultToText;

TEST(WipeResultTexts, KnownErrorsSuccessAndCodesWithoutText) {
    QString text;
    EXPECT_FALSE(WipeResultToText(0, text));
    EXPECT_EQ(text, QString::fromUtf8("Dateilöschung erfolgreich"));
    EXPECT_TRUE(WipeResultToText(-1, text));
    EXPECT_EQ(text, QString::fromUtf8("Datei blockiert, überspringe"));
    EXPECT_TRUE(WipeResultToText(600, text));
    EXPECT_EQ(text, "Abbruch durch Benutzer");
    EXPECT_TRUE(WipeResultToText(700, text));
    EXPECT_TRUE(text.endsWith("Versuchen Sie es als Administrator erneut!"));
    for (int code : {250, 705, -2, -99, -103, 1, 999}) {
        text = "stale";
        EXPECT_FALSE(WipeResultToText(code, text)) << code;
        EXPECT_TRUE(text.isEmpty()) << code;
    }
    int withText = 0;
    for (int code = -200; code <= 1000; ++code)
        if (WipeResultToText(code, text)) ++withText;
    EXPECT_EQ(withText, 15);  // every row but success
}
