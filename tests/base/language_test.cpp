#include "base/language.h"

#include <gtest/gtest.h>

#include <QString>

#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

QString loadFailure(const QByteArray& data) {
    LanguageDocument document;
    QString error;
    EXPECT_FALSE(document.loadFromData(data, &error));
    EXPECT_FALSE(document.isActive());
    return error;
}

}  // namespace

TEST(Language, HtmlEntityTable) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"&lt;b&gt; &amp; &quot;x&quot;", u"<b> & \"x\""},
        {u"5 &pound; &copy; &reg; &deg;", u"5 \u00A3 \u00A9 \u00AE \u00B0"},
        {u"&Eacute;t&eacute; &szlig; &Ccedil;&ccedil; &THORN;&yuml;", u"\u00C9t\u00E9 \u00DF \u00C7\u00E7 \u00DE\u00FF"},
        {u"&frac14;&frac12;&frac34; &middot; &laquo;x&raquo;", u"\u00BC\u00BD\u00BE \u00B7 \u00ABx\u00BB"},
        // Not in the table: stay as written (umlauts, no-break space, other letter case).
        {u"&Auml;&auml;&Ouml;&ouml;&Uuml;&uuml;&nbsp;&COPY;&Pound;", u"&Auml;&auml;&Ouml;&ouml;&Uuml;&uuml;&nbsp;&COPY;&Pound;"},
        // One pass: the replaced text is not read again.
        {u"&amp;lt;", u"&lt;"},
        {u"&amp;amp;pound;", u"&amp;pound;"},
        // Numbers 128-159 are Windows-1252 characters; holes and all other numbers stay.
        {u"&#132;Hallo&#147;", u"\u201EHallo\u201C"},
        {u"&#128; &#150; &#159;", u"\u20AC \u2013 \u0178"},
        {u"&#129; &#160; &#65; &#x84;", u"&#129; &#160; &#65; &#x84;"},
        // Reference length: at most six characters between "&" and ";".
        {u"&frac14;", u"\u00BC"},
        {u"&abcdefg;&amp;", u"&abcdefg;&"},
        {u"&pound", u"&pound"},
        {u"a & b; c", u"a & b; c"},
        {u"&&amp;", u"&&"},
        {u"x&", u"x&"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeHtmlEntities(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
    EXPECT_EQ(DecodeHtmlEntity("&pound;"), QString(QChar(0xA3)));
    EXPECT_EQ(DecodeHtmlEntity("&nbsp;"), "&nbsp;");
    EXPECT_EQ(DecodeHtmlEntity("pound"), "pound");
}

TEST(Language, LineBreaksInAnyCase) {
    EXPECT_EQ(DecodeLangLineBreaks("eins crlfzwei"), "eins \r\nzwei");
    EXPECT_EQ(DecodeLangLineBreaks("einsCRLFzweiCrLfdrei"), "eins\r\nzwei\r\ndrei");
    EXPECT_EQ(DecodeLangLineBreaks("cr lf"), "cr lf");
}

TEST(Language, DocumentLookups) {
    // ISO-8859-1 bytes: "Lösche" with an o-umlaut byte 0xF6.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<fmMain Caption=\"Root\">\n"
        "  <btnStart Caption=\"L\xF6sche\" Hint=\"ErstecrlfZweite\"/>\n"
        "  <strScanning Caption=\"Analysiere\"><nested Caption=\"tief\"/></strScanning>\n"
        "  <btnStart Caption=\"zweiter Eintrag\"/>\n"
        "  <strEmpty Caption=\"\"/>\n"
        "</fmMain>\n";
    const std::string path = vxtest::Sandbox::current().writeFile("lang/VXShredderGE.xml",
                                                                  xml.toStdString());
    LanguageDocument document;
    QString error;
    ASSERT_TRUE(document.loadFromFile(QString::fromStdString(path), &error))
        << error.toStdString();
    EXPECT_TRUE(document.isActive());

    EXPECT_EQ(GetLangText(&document, "btnStart", "Caption"), QString::fromUtf8("Lösche"));
    EXPECT_EQ(GetLangText(&document, "btnStart", "Hint"), "Erste\r\nZweite");
    EXPECT_EQ(GetLangText(&document, "strScanning", "Caption"), "Analysiere");
    // Only direct children of the root are entries; names and attributes keep their case.
    EXPECT_EQ(GetLangText(&document, "nested", "Caption"), "");
    EXPECT_EQ(GetLangText(&document, "btnstart", "Caption"), "");
    EXPECT_EQ(GetLangText(&document, "btnStart", "caption"), "");
    // The root itself is no entry.
    EXPECT_EQ(GetLangTextDef(&document, "fmMain", "Caption", "keine"), "keine");
    EXPECT_EQ(GetLangTextDef(&document, "strMissing", "Caption", "Vorgabe"), "Vorgabe");
    EXPECT_EQ(GetLangTextDef(&document, "strScanning", "Description", "Vorgabe"), "Vorgabe");
    // A present but empty attribute is a text, not a missing one.
    EXPECT_EQ(GetLangTextDef(&document, "strEmpty", "Caption", "Vorgabe"), "");

    document.clear();
    EXPECT_FALSE(document.isActive());
    EXPECT_EQ(GetLangTextDef(&document, "strScanning", "Caption", "Vorgabe"), "Vorgabe");
    EXPECT_EQ(GetLangTextDef(nullptr, "strScanning", "Caption", "Vorgabe"), "Vorgabe");
}

TEST(Language, DocumentEncodings) {
    struct Case {
        QByteArray data;
        const char16_t* caption;
    };
    const Case cases[] = {
        // No declaration: Latin-1 bytes are read as ISO-8859-1, valid UTF-8 as UTF-8.
        {"<r><a Caption=\"Gr\xFC\xDF\x65\"/></r>", u"Gr\u00FC\u00DFe"},
        {"<r><a Caption=\"Gr\xC3\xBC\xC3\x9F\x65\"/></r>", u"Gr\u00FC\u00DFe"},
        {"\xEF\xBB\xBF<r><a Caption=\"\xE2\x82\xAC\"/></r>", u"\u20AC"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><a Caption=\"\x84x\x93\"/></r>",
         u"\u201Ex\u201C"},
        // A character reference inside the XML is the XML's own business.
        {"<r><a Caption=\"a&amp;pound;b &#228;\"/></r>", u"a&pound;b \u00E4"},
        // Documents written on Windows: "ISO-8859-1" bytes and XML references 128 to 159 are the
        // Windows-1252 characters (the German quotes), never invisible C1 controls.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a Caption=\"\x84x\x93 &#132;y&#147;\"/></r>",
         u"\u201Ex\u201C \u201Ey\u201C"},
        {"<r><a Caption=\"&#128;&#129;\"/></r>", u"\u20AC\u0081"},
    };
    for (const auto& c : cases) {
        LanguageDocument document;
        QString error;
        ASSERT_TRUE(document.loadFromData(c.data, &error)) << error.toStdString();
        EXPECT_EQ(GetLangText(&document, "a", "Caption"), QString::fromUtf16(c.caption))
            << c.data.toStdString();
    }
}

TEST(Language, BrokenDocumentsFailWithAReason) {
    EXPECT_FALSE(loadFailure("<r><a Caption=\"x\"></r>").isEmpty());
    EXPECT_FALSE(loadFailure("").isEmpty());
    EXPECT_FALSE(loadFailure("<r><a Caption=\"x\"/>").isEmpty());

    LanguageDocument document;
    QString error;
    EXPECT_FALSE(document.loadFromFile(
        QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/missing.xml"), &error));
    EXPECT_TRUE(error.contains("missing.xml"));

    // A failed load leaves an earlier document's texts behind no more.
    ASSERT_TRUE(document.loadFromData("<r><a Caption=\"x\"/></r>"));
    EXPECT_FALSE(document.loadFromData("<r>"));
    EXPECT_EQ(GetLangTextDef(&document, "a", "Caption", "d"), "d");
}
