/*
 * Tests the project XML layer. It builds a document and writes it as indented UTF-8, parses text
 * in several encodings back into elements, and refuses text that XML 1.0 cannot hold or that is
 * not well formed. It also checks that parsing never reads external resources, and covers the
 * helpers that turn attribute text into numbers and back. Writing and parsing meet in a round-trip
 * test, where every value written must read back unchanged. Parse reports problems through an
 * optional diagnostics vector rather than printing them.
 */
#include "engine/project/XmlDocument.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mirsand {
namespace {

std::unique_ptr<XmlDocument> ParseText(std::string_view text,
                                       std::vector<XmlDiagnostic> *diagnostics = nullptr)
{
    // Diagnostics defaults to null, so callers that only test for success can leave it out.
    return XmlDocument::Parse(text, diagnostics);
}

TEST(XmlDocument, WritesIndentedUtf8WithDeclaration)
{
    auto doc = XmlDocument::Create();
    ASSERT_TRUE(doc);
    XmlElement root = doc->CreateDocumentElement("Mirsand");
    ASSERT_TRUE(root);
    // SetAttribute and AppendElement return a testable result, so a refused name or value shows up
    // at the call rather than at save time.
    ASSERT_TRUE(root.SetAttribute("version", "1.3"));
    XmlElement settings = root.AppendElement("Settings");
    XmlElement setting = settings.AppendElement("Setting");
    ASSERT_TRUE(setting.SetAttribute("name", "userName"));
    // The value mixes the markup-sensitive characters with tab, line feed and carriage return,
    // which pins down the escaping in the expected text below.
    ASSERT_TRUE(setting.SetAttribute("value", "Jürgen & \"Ann\" <a> 'b'\tx\ny\rz"));
    ASSERT_TRUE(root.AppendElement("FileExcludes"));

    std::string text;
    ASSERT_TRUE(doc->SaveIndented(text));
    // Ampersand, double quote and angle brackets become entities, while the apostrophe stays as
    // is. Tab, line feed and carriage return become character references, so attribute-value
    // normalisation on reading cannot turn them into spaces. The childless FileExcludes is written
    // self-closed, and each nesting level is indented by two spaces.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<Mirsand version=\"1.3\">\n"
                    "  <Settings>\n"
                    "    <Setting name=\"userName\" value=\"J\xC3\xBCrgen &amp; &quot;Ann&quot; "
                    "&lt;a&gt; 'b'&#9;x&#10;y&#13;z\"/>\n"
                    "  </Settings>\n"
                    "  <FileExcludes/>\n"
                    "</Mirsand>\n");
}

TEST(XmlDocument, AttributeValuesSurviveWriteAndParse)
{
    // The values cover the empty string, markup characters, whitespace of each kind, leading and
    // trailing blanks, multi-byte text including a character outside the BMP, entity-like text,
    // and the CDATA end and comment markers.
    const std::vector<std::string> values = {
        "",
        "plain",
        "a & b; \"quoted\" 'single' <tag> >",
        "tab\there\nline\r\nwindows",
        "  leading and trailing blanks  ",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 non-ASCII and outside the BMP",
        "&amp; stays literal",
        "]]> and <!-- -->",
    };
    auto doc = XmlDocument::Create();
    XmlElement root = doc->CreateDocumentElement("r");
    for (const std::string &value : values)
        ASSERT_TRUE(root.AppendElement("e").SetAttribute("v", value)) << value;
    std::string text;
    ASSERT_TRUE(doc->SaveIndented(text));

    auto parsed = ParseText(text);
    ASSERT_TRUE(parsed);
    // ChildElements returns elements in document order, so index i lines up with values[i].
    const auto elements = parsed->DocumentElement().ChildElements("e");
    ASSERT_EQ(elements.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(elements[i].Attribute("v"), values[i]) << i;
}

TEST(XmlDocument, RefusesValuesXml10CannotHold)
{
    struct Case
    {
        std::string value;
        bool accepted;
    };
    // Each case is checked twice, once through SetAttribute and once through the standalone
    // IsXmlText, and the two must agree.
    const Case cases[] = {
        {"\t\n\r", true},
        {"\xF0\x90\x80\x80", true},      // U+10000
        {"\xEF\xBF\xBD", true},          // U+FFFD
        {std::string("a\0b", 3), false}, // NUL
        {"\x01", false},                 // other C0 controls
        {"\x1F", false},
        {"\x7F", true},          // DEL is allowed by XML 1.0
        {"\xEF\xBF\xBE", false}, // U+FFFE
        {"\xEF\xBF\xBF", false}, // U+FFFF
        {"\xC3", false},         // cut-short UTF-8
        {"\xFF", false},         // never UTF-8
        {"\xED\xA0\x80", false}, // an encoded surrogate
        {"\xC0\xAF", false},     // overlong "/"
    };
    for (const Case &c : cases) {
        auto doc = XmlDocument::Create();
        XmlElement root = doc->CreateDocumentElement("r");
        // The attribute is first set to "old", so a refused write can be shown to leave the
        // earlier value in place.
        ASSERT_TRUE(root.SetAttribute("v", "old"));
        EXPECT_EQ(root.SetAttribute("v", c.value), c.accepted) << testing::PrintToString(c.value);
        EXPECT_EQ(IsXmlText(c.value), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(root.Attribute("v"), "old") << "a refused value leaves the attribute";
        }
    }
    auto doc = XmlDocument::Create();
    XmlElement root = doc->CreateDocumentElement("r");
    // Names are checked as well: a blank, an empty name, a leading digit and '<' are all refused,
    // giving false or an empty element.
    EXPECT_FALSE(root.SetAttribute("bad name", "x"));
    EXPECT_FALSE(root.SetAttribute("", "x"));
    EXPECT_FALSE(root.AppendElement("1x"));
    EXPECT_FALSE(doc->CreateDocumentElement("a<b"));
}

TEST(XmlDocument, ReadsTheEncodingsAFileMayCome)
{
    // The UTF-8 text uses CR LF line ends, and both UTF-16 strings start with a byte-order mark.
    // The 22-byte strings are built with an explicit length because they contain NUL bytes.
    const std::string utf8 = "<?xml version=\"1.0\"?>\r\n<r v=\"\xC3\xA9\"/>\r\n";
    const std::string utf16le("\xFF\xFE<\0r\0 \0v\0=\0\"\0\xE9\0\"\0/\0>\0", 22);
    const std::string utf16be("\xFE\xFF\0<\0r\0 \0v\0=\0\"\0\xE9\0\"\0/\0>", 22);
    struct Case
    {
        const char *what;
        std::string bytes;
        std::string value;
    };
    // Whatever the source encoding, the attribute reads back as UTF-8. The last case expects CR LF
    // inside an attribute to become one space: line-end normalisation comes first, then
    // attribute-value normalisation.
    const Case cases[] = {
        {"UTF-8, CRLF", utf8, "\xC3\xA9"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8, "\xC3\xA9"},
        {"UTF-16LE with byte-order mark", utf16le, "\xC3\xA9"},
        {"UTF-16BE with byte-order mark", utf16be, "\xC3\xA9"},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xE9\"/>",
         "\xC3\xA9"},
        {"windows-1252 declared",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r v=\"\x80\"/>", "\xE2\x82\xAC"},
        {"no declaration", "<r v='x'/>", "x"},
        {"comments and processing instructions around", "<!-- a --><?pi x?><r v='x'/><!-- b -->",
         "x"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY h \"a&amp;b\">]><r v=\"&h;\"/>", "a&b"},
        {"character references", "<r v=\"&#x41;&#66;&lt;\"/>", "AB<"},
        {"attribute line end normalised", "<r v=\"a\r\nb\"/>", "a b"},
    };
    for (const Case &c : cases) {
        std::vector<XmlDiagnostic> diagnostics;
        auto doc = ParseText(c.bytes, &diagnostics);
        // On failure, the first diagnostic message is printed so a broken case says why.
        ASSERT_TRUE(doc) << c.what << ": "
                         << (diagnostics.empty() ? "" : diagnostics.front().message);
        EXPECT_EQ(doc->DocumentElement().Attribute("v"), c.value) << c.what;
    }
}

TEST(XmlDocument, RefusesWhatIsNotWellFormed)
{
    // The undefined entity beside an external subset must still fail, because the subset is never
    // fetched and so cannot declare it. The bomb nests seven entity levels, each level referencing
    // the one below twenty times, and it must be refused rather than expanded.
    const std::pair<const char *, std::string> cases[] = {
        {"empty", ""},
        {"blanks only", "  \n"},
        {"two roots", "<r/><r/>"},
        {"text after the root", "<r/>text"},
        {"unclosed element", "<r><s></r>"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"/>"},
        {"undefined entity", "<r a=\"&foo;\"/>"},
        {"undefined entity beside an external subset",
         "<!DOCTYPE r SYSTEM \"missing.dtd\"><r a=\"&foo;\"/>"},
        {"undeclared namespace prefix", "<p:r/>"},
        {"invalid UTF-8 without a declaration", "<r a=\"\xE9\"/>"},
        {"NUL byte", std::string("<r a=\"\0\"/>", 9)},
        {"control character reference", "<r a=\"&#1;\"/>"},
        {"entity expansion bomb",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
         "<r a=\"&g;\"/>"},
        {"external entity in an attribute",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"/etc/hostname\">]><r a=\"&x;\"/>"},
    };
    for (const auto &[what, bytes] : cases) {
        // stderr is captured so the test can require that parse errors go only into the
        // diagnostics vector and never to the console.
        testing::internal::CaptureStderr();
        std::vector<XmlDiagnostic> diagnostics;
        EXPECT_FALSE(ParseText(bytes, &diagnostics)) << what;
        EXPECT_FALSE(diagnostics.empty()) << what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what << ": nothing is printed";
    }
}

TEST(XmlDocument, NeverFetchesExternalSubsetsOrEntities)
{
    // Were either file read, its broken content would fail the parse.
    const auto dir = std::filesystem::path(test::kBinaryDir) / "projectfile-xml-external";
    // The directory sits under test::kBinaryDir, and broken.txt holds an unclosed tag.
    std::filesystem::create_directories(dir);
    const auto broken = dir / "broken.txt";
    std::ofstream(broken) << "<unclosed";
    const std::string uri = "file://" + broken.string();
    // The three documents reference that file in three ways: as an external DTD subset, as a
    // general entity used in content, and as a parameter entity used inside the internal subset.
    const std::string documents[] = {
        "<!DOCTYPE r SYSTEM \"" + uri + "\"><r a=\"1\"/>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + uri + "\">]><r a=\"1\">&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]><r a=\"1\"/>",
    };
    for (const std::string &text : documents) {
        std::vector<XmlDiagnostic> diagnostics;
        auto doc = ParseText(text, &diagnostics);
        ASSERT_TRUE(doc) << text << ": "
                         << (diagnostics.empty() ? "" : diagnostics.front().message);
        // Each parse succeeds and still yields the attribute, which shows that the references were
        // skipped, not resolved.
        EXPECT_EQ(doc->DocumentElement().Attribute("a"), "1");
    }
}

TEST(XmlDocument, NamesCompareExactly)
{
    // The root uses a declared prefix so that the document parses. The checks then show that names
    // are matched as written, with the prefix and letter case, not by namespace or case-folded.
    auto doc = ParseText("<p:Mirsand xmlns:p=\"urn:x\" p:version=\"9\" Version=\"8\" version=\"1\">"
                         "<Settings/><settings/><p:Settings/></p:Mirsand>");
    ASSERT_TRUE(doc);
    XmlElement root = doc->DocumentElement();
    EXPECT_EQ(XmlNodeName(root), "p:Mirsand");
    EXPECT_EQ(root.Attribute("version"), "1");
    EXPECT_EQ(root.Attribute("Version"), "8");
    // A missing attribute gives nullopt, not an empty string, so callers can tell an absent
    // attribute from an empty one.
    EXPECT_EQ(root.Attribute("missing"), std::nullopt);
    EXPECT_EQ(root.ChildElements("Settings").size(), 1u);
    EXPECT_EQ(root.ChildElements("p:Settings").size(), 1u);
    // A default-constructed XmlElement is empty: it tests false, its name is "" and it has no
    // attributes.
    EXPECT_EQ(XmlNodeName(XmlElement()), "");
    EXPECT_FALSE(XmlElement().Attribute("x"));
}

TEST(XmlDocument, SelectsAlongAPathInDocumentOrder)
{
    // The E inside x and the E under M are not on the path L/E and must not be selected. Both L
    // elements contribute, in document order.
    auto doc = ParseText("<r><L><E n='1'/><x><E n='no'/></x><E n='2'/></L><M><E n='no'/></M>"
                         "<L><E n='3'/></L></r>");
    ASSERT_TRUE(doc);
    XmlElement root = doc->DocumentElement();
    std::vector<std::string> seen;
    for (const XmlElement &e : root.SelectElements("L/E"))
        seen.push_back(*e.Attribute("n"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(root.SelectElements("L/Missing").empty());
    EXPECT_TRUE(root.SelectElements("Missing/E").empty());
    EXPECT_EQ(*root.FirstChildElement("L").FirstChildElement("E").Attribute("n"), "1");
    // FirstChildElement looks only at direct children, so E, which sits under L, is not found from
    // the root.
    EXPECT_FALSE(root.FirstChildElement("E"));
}

TEST(XmlDocument, ConvertsAttributeNumbers)
{
    struct Case
    {
        const char *text;
        std::optional<uint32_t> asUnsigned;
        std::optional<int32_t> asSigned;
    };
    // Surrounding blanks, leading zeros and a plus sign are accepted. Anything else that is not a
    // single in-range decimal integer gives nullopt: for example, "4294967296" is one above the
    // uint32 maximum and "-2147483649" is one below the int32 minimum.
    const Case cases[] = {
        {"0", 0u, 0},
        {"42", 42u, 42},
        {"007", 7u, 7},
        {" 12 ", 12u, 12},
        {"+5", 5u, 5},
        {"-90", std::nullopt, -90},
        {"4294967295", 4294967295u, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt},
        {"2147483647", 2147483647u, 2147483647},
        {"-2147483648", std::nullopt, INT32_MIN},
        {"-2147483649", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConvertToUnsigned(c.text), c.asUnsigned) << '"' << c.text << '"';
        EXPECT_EQ(ConvertToSigned(c.text), c.asSigned) << '"' << c.text << '"';
    }

    auto doc = ParseText("<r n=\"abc\" p=\"17\" m=\"-3\"/>");
    XmlElement root = doc->DocumentElement();
    // The Get helpers return the default both when the attribute is missing and when its text does
    // not convert, so an unsigned read of "-3" gives 3.
    EXPECT_EQ(XmlGetAttributeUnsigned(root, "n", 3), 3u);
    EXPECT_EQ(XmlGetAttributeUnsigned(root, "p", 3), 17u);
    EXPECT_EQ(XmlGetAttributeUnsigned(root, "m", 3), 3u);
    EXPECT_EQ(XmlGetAttributeUnsigned(root, "missing", 3), 3u);
    EXPECT_EQ(XmlGetAttributeSigned(root, "m", 0), -3);
    EXPECT_EQ(XmlGetAttributeSigned(root, "missing", 5), 5);
    EXPECT_EQ(XmlGetAttributeText(root, "missing", "dflt"), "dflt");
    EXPECT_EQ(XmlGetAttributeText(root, "n", "dflt"), "abc");
}

TEST(XmlDocument, SettingValuesAreDecimalText)
{
    auto doc = XmlDocument::Create();
    XmlElement root = doc->CreateDocumentElement("r");
    XmlElement a = root.AppendElement("a");
    XmlElement b = root.AppendElement("b");
    // The XmlSetSetting helpers write the number as decimal text into the attribute named value.
    // The uint32 maximum and a negative number come back unchanged.
    ASSERT_TRUE(XmlSetSettingUnsigned(a, 4294967295u));
    ASSERT_TRUE(XmlSetSettingSigned(b, -90));
    EXPECT_EQ(a.Attribute("value"), "4294967295");
    EXPECT_EQ(b.Attribute("value"), "-90");
    // XmlSetAttributeText overwrites the existing value rather than adding a second attribute.
    ASSERT_TRUE(XmlSetAttributeText(a, "value", "replaced"));
    EXPECT_EQ(a.Attribute("value"), "replaced");
}

} // namespace
} // namespace mirsand
