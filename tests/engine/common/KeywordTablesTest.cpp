/*
 * Tests the keyword vocabularies that turn stored words into choice numbers and back. They cover
 * transfer mode, proxy type, encryption, time-zone detection, sync mode, server encoding, and date
 * and time formats, in both the settings-store and the project spellings. Plain lookups match
 * words exactly and give the first row when nothing matches. The lookups that take a fallback try
 * the word, then the fallback's row, then the first row. Writing a value that has no row gives the
 * first row's word, so a write followed by a read lands on 0.
 */
#include "engine/common/KeywordTables.h"

#include <gtest/gtest.h>

#include <string>

namespace mirsand {
namespace {

// Word -> value in each vocabulary: exact, case-sensitive, untrimmed; unknown words fall back to
// the first row.
struct WordCase
{
    const char *table;
    // Every lookup is stored through NumberOf, so rows from vocabularies with different enum types
    // share one table.
    uint32_t (*lookup)(std::string_view);
    const char *word;
    uint32_t expected;
};

// A typed lookup seen as the number of the choice it gives: the tables are written in numbers.
template<auto Lookup>
uint32_t NumberOf(std::string_view text)
{
    // Casting the enum result to uint32_t lets lookups that return different types fit the same
    // function-pointer field.
    return static_cast<uint32_t>(Lookup(text));
}

template<class Choice, std::string_view (*Lookup)(Choice)>
std::string_view WordFor(uint32_t value)
{
    // Any number, even one with no enumerator, is cast to the enum, so rows can test what happens
    // to values outside the table.
    return Lookup(static_cast<Choice>(value));
}

// Each name is a pointer to one instantiation of NumberOf, usable as the lookup field of a
// WordCase.
constexpr auto RegistryMode = NumberOf<RegistryTransferModeFromName>;
constexpr auto RegistryProxy = NumberOf<RegistryProxyTypeFromName>;
constexpr auto ProjectMode = NumberOf<TransferModeFromText>;
constexpr auto ProjectProxy = NumberOf<ProxyTypeFromText>;
constexpr auto ProjectEncryption = NumberOf<EncryptionFromText>;

const WordCase kWordCases[] = {
    {"registry mode", RegistryMode, "passive", 0},
    {"registry mode", RegistryMode, "active", 1},
    {"registry mode", RegistryMode, "Passive", 0}, // capital P: no row, first row
    {"registry mode", RegistryMode, "Active", 0},
    {"registry mode", RegistryMode, " active", 0}, // leading blank: no row
    {"registry mode", RegistryMode, "active ", 0},
    {"registry mode", RegistryMode, "default", 0}, // a project word only
    {"registry mode", RegistryMode, "", 0},
    {"registry proxy", RegistryProxy, "direct", 0},
    {"registry proxy", RegistryProxy, "socks5", 1},
    {"registry proxy", RegistryProxy, "SOCKS5", 0},
    {"project mode", ProjectMode, "default", 0},
    {"project mode", ProjectMode, "active", 1},
    {"project mode", ProjectMode, "passive", 2},
    {"project mode", ProjectMode, "PASSIVE", 0},
    {"project proxy", ProjectProxy, "default", 0},
    {"project proxy", ProjectProxy, "direct", 1}, // 0 in the settings store
    {"project proxy", ProjectProxy, "socks5", 2},
    {"project proxy", ProjectProxy, "socks4", 0},
    {"encryption", ProjectEncryption, "auto", 0},
    {"encryption", ProjectEncryption, "plain", 1},
    {"encryption", ProjectEncryption, "explicit", 2},
    {"encryption", ProjectEncryption, "implicit", 3},
    {"encryption", ProjectEncryption, "tls", 0},
    {"encryption", ProjectEncryption, "implicit\n", 0},
};

TEST(KeywordTables, WordsReadAsValuesExactly)
{
    for (const WordCase &c : kWordCases)
        EXPECT_EQ(c.lookup(c.word), c.expected) << c.table << " \"" << c.word << "\"";
}

// Value -> word; values without a row are written as the first row's word.
struct ValueCase
{
    const char *table;
    // The reverse direction, from a number to a word, again through one shared pointer type.
    std::string_view (*lookup)(uint32_t);
    uint32_t value;
    const char *expected;
};

// Values 7, 2 in the proxy table, 0xFFFFFFFF, 4 and 9 have no row and are written as the first
// row's word; for example, encryption value 4 writes "auto".
const ValueCase kValueCases[] = {
    {"registry mode", WordFor<DataConnectionMode, RegistryTransferModeName>, 0, "passive"},
    {"registry mode", WordFor<DataConnectionMode, RegistryTransferModeName>, 1, "active"},
    {"registry mode", WordFor<DataConnectionMode, RegistryTransferModeName>, 7, "passive"},
    {"registry proxy", WordFor<ProxyKind, RegistryProxyTypeName>, 1, "socks5"},
    {"registry proxy", WordFor<ProxyKind, RegistryProxyTypeName>, 2, "direct"},
    {"project mode", WordFor<TransferMode, TransferModeToText>, 1, "active"},
    {"project mode", WordFor<TransferMode, TransferModeToText>, 2, "passive"},
    {"project mode", WordFor<TransferMode, TransferModeToText>, 7, "default"},
    {"project proxy", WordFor<ProxyType, ProxyTypeToText>, 1, "direct"},
    {"project proxy", WordFor<ProxyType, ProxyTypeToText>, 2, "socks5"},
    {"project proxy", WordFor<ProxyType, ProxyTypeToText>, 0xFFFFFFFF, "default"},
    {"encryption", WordFor<Encryption, EncryptionToText>, 3, "implicit"},
    {"encryption", WordFor<Encryption, EncryptionToText>, 4, "auto"},
    {"time zone", WordFor<TimeZoneDetection, TimeZoneDetectToText>, 1, "auto-imperfect-time"},
    {"time zone", WordFor<TimeZoneDetection, TimeZoneDetectToText>, 3, "auto-full-time"},
    {"sync", WordFor<SyncMode, SyncModeToText>, 3, "no-sync"},
    {"sync", WordFor<SyncMode, SyncModeToText>, 9, "inherit"},
};

TEST(KeywordTables, ValuesWriteAsWords)
{
    for (const ValueCase &c : kValueCases)
        EXPECT_EQ(c.lookup(c.value), c.expected) << c.table << " " << c.value;
}

TEST(KeywordTables, EveryWordRoundTripsInItsOwnVocabulary)
{
    // Each row's word must read back as its value and each value must write back as its word, so a
    // word or value repeated with a different partner would fail one of the two checks.
    for (KeywordTable table :
         {RegistryTransferModeNames, RegistryProxyTypeNames, EncryptionNames, TransferModeNames,
          ProxyTypeNames, TimeZoneModeNames, SyncModeNames}) {
        for (const KeywordRow &row : table) {
            EXPECT_EQ(KeywordValue(table, row.word), row.value) << row.word;
            EXPECT_EQ(KeywordWord(table, row.value), row.word);
        }
    }
    // An out-of-range value is written as the first word, which reads back as 0.
    EXPECT_EQ(TransferModeFromText(TransferModeToText(static_cast<TransferMode>(7))),
              TransferMode::ProgramDefault);
    // In the settings store, value 7 is written as "passive", which reads back as Passive (0).
    EXPECT_EQ(
        RegistryTransferModeFromName(RegistryTransferModeName(static_cast<DataConnectionMode>(7))),
        DataConnectionMode::Passive);
}

// Lookups with a fallback: the word's row, else the fallback's row, else the first row.
TEST(KeywordTables, FallbackLookupsPreferWordThenFallbackThenFirstRow)
{
    struct Case
    {
        const char *word;
        uint32_t fallback;
        uint32_t expected;
    };
    // "merge" is found whatever the fallback. "Merge" misses its row, so fallback 3 (NoSync) is
    // used. "bogus" with fallback 4, which has no row, ends on the first row, 0. The empty word
    // takes fallback 2.
    const Case syncCases[] = {
        {"merge", 0, 2}, {"merge", 3, 2}, {"Merge", 3, 3}, {"bogus", 0, 0},
        {"bogus", 1, 1}, {"bogus", 4, 0}, {"", 2, 2},      {"no-sync", 1, 3},
    };
    for (const Case &c : syncCases)
        EXPECT_EQ(SyncModeFromText(c.word, static_cast<SyncMode>(c.fallback)),
                  static_cast<SyncMode>(c.expected))
            << c.word << c.fallback;
    // An exact word wins over the fallback. A miss takes the fallback, and a fallback of 5 with no
    // row ends on the first row, AutoFullTime.
    EXPECT_EQ(TimeZoneDetectFromText("fixed", TimeZoneDetection::AutoFullTime),
              TimeZoneDetection::Fixed);
    EXPECT_EQ(TimeZoneDetectFromText("Fixed", TimeZoneDetection::AutoImperfectTime),
              TimeZoneDetection::AutoImperfectTime);
    EXPECT_EQ(TimeZoneDetectFromText("Fixed", static_cast<TimeZoneDetection>(5)),
              TimeZoneDetection::AutoFullTime);

    // Encoding keys follow the same order: "UTF-8" misses because the case differs, and a fallback
    // of 7 with no row ends on WindowsDefault.
    EXPECT_EQ(EncodingFromText("utf-8", ServerEncoding::WindowsDefault).id, ServerEncoding::Utf8);
    EXPECT_EQ(EncodingFromText("UTF-8", ServerEncoding::WindowsDefault).id,
              ServerEncoding::WindowsDefault);
    EXPECT_EQ(EncodingFromText("latin1", ServerEncoding::Utf8).id, ServerEncoding::Utf8);
    EXPECT_EQ(EncodingFromText("latin1", static_cast<ServerEncoding>(7)).id,
              ServerEncoding::WindowsDefault);
    EXPECT_EQ(EncodingById(ServerEncoding::Utf8).key, "utf-8");
    // An id with no row is shown as the first row, win-default.
    EXPECT_EQ(EncodingById(static_cast<ServerEncoding>(2)).key, "win-default");
    EXPECT_EQ(EncodingById(ServerEncoding::WindowsDefault).label, "Windows Default");
}

// Each vocabulary row by row: the word reads as the choice, the choice is written as the word,
// and the choice carries the table's number, which is what projects and settings keep.
template<class Choice>
struct VocabularyRow
{
    std::string_view word;
    Choice choice;
    uint32_t number;
};

template<class Choice, class FromText, class ToText>
void CheckVocabulary(const char *vocabulary, KeywordTable table, FromText fromText, ToText toText,
                     std::initializer_list<VocabularyRow<Choice>> rows)
{
    SCOPED_TRACE(vocabulary);
    // With equal counts, a row added to a table without being listed here fails the test.
    EXPECT_EQ(table.size(), rows.size());
    for (const VocabularyRow<Choice> &row : rows) {
        EXPECT_EQ(fromText(row.word), row.choice) << row.word;
        EXPECT_EQ(toText(row.choice), row.word);
        EXPECT_EQ(static_cast<uint32_t>(row.choice), row.number) << row.word;
        EXPECT_EQ(KeywordValue(table, row.word), row.number) << row.word;
    }
}

TEST(KeywordTables, EachVocabularyWordChoiceAndNumber)
{
    CheckVocabulary<Encryption>("encryption", EncryptionNames, EncryptionFromText, EncryptionToText,
                                {{"auto", Encryption::Auto, 0},
                                 {"plain", Encryption::Plain, 1},
                                 {"explicit", Encryption::Explicit, 2},
                                 {"implicit", Encryption::Implicit, 3}});
    CheckVocabulary<TransferMode>("project transfer mode", TransferModeNames, TransferModeFromText,
                                  TransferModeToText,
                                  {{"default", TransferMode::ProgramDefault, 0},
                                   {"active", TransferMode::Active, 1},
                                   {"passive", TransferMode::Passive, 2}});
    CheckVocabulary<ProxyType>("project proxy type", ProxyTypeNames, ProxyTypeFromText,
                               ProxyTypeToText,
                               {{"default", ProxyType::ProgramDefault, 0},
                                {"direct", ProxyType::Direct, 1},
                                {"socks5", ProxyType::Socks5, 2}});
    CheckVocabulary<TimeZoneDetection>(
        "time-zone detection", TimeZoneModeNames,
        [](std::string_view text) {
            return TimeZoneDetectFromText(text, TimeZoneDetection::AutoFullTime);
        },
        TimeZoneDetectToText,
        {{"auto-full-time", TimeZoneDetection::AutoFullTime, 0},
         {"auto-imperfect-time", TimeZoneDetection::AutoImperfectTime, 1},
         {"fixed", TimeZoneDetection::Fixed, 2}});
    CheckVocabulary<SyncMode>(
        "sync mode", SyncModeNames,
        [](std::string_view text) { return SyncModeFromText(text, SyncMode::Inherit); },
        SyncModeToText,
        {{"inherit", SyncMode::Inherit, 0},
         {"full", SyncMode::Full, 1},
         {"merge", SyncMode::Merge, 2},
         {"no-sync", SyncMode::NoSync, 3}});
    CheckVocabulary<DataConnectionMode>(
        "settings store transfer mode", RegistryTransferModeNames, RegistryTransferModeFromName,
        RegistryTransferModeName,
        {{"passive", DataConnectionMode::Passive, 0}, {"active", DataConnectionMode::Active, 1}});
    CheckVocabulary<ProxyKind>(
        "settings store proxy type", RegistryProxyTypeNames, RegistryProxyTypeFromName,
        RegistryProxyTypeName,
        {{"direct", ProxyKind::Direct, 0}, {"socks5", ProxyKind::Socks5, 1}});

    // Encodings have keys and labels rather than a keyword table.
    const struct
    {
        std::string_view key;
        ServerEncoding choice;
        uint32_t number;
    } encodings[] = {{"win-default", ServerEncoding::WindowsDefault, 0},
                     {"utf-8", ServerEncoding::Utf8, 1}};
    // ASSERT stops the test if the encoding options gain an entry that this list does not cover.
    ASSERT_EQ(EncodingOptions.size(), std::size(encodings));
    for (const auto &row : encodings) {
        EXPECT_EQ(EncodingFromText(row.key, ServerEncoding::WindowsDefault).id, row.choice);
        EXPECT_EQ(EncodingById(row.choice).key, row.key);
        EXPECT_EQ(static_cast<uint32_t>(row.choice), row.number);
    }
}

TEST(KeywordTables, DateAndTimeFormats)
{
    ASSERT_EQ(DateFormats.size(), 7u);
    ASSERT_EQ(TimeFormats.size(), 4u);
    for (size_t i = 0; i < DateFormats.size(); ++i) {
        // Ids equal table positions, and looking up each row's own key finds that row.
        EXPECT_EQ(DateFormats[i].id, i);
        EXPECT_EQ(DateFormatFromName(DateFormats[i].key, 0).id, i);
        // The sample is as wide as any text the picture produces.
        EXPECT_EQ(DateFormats[i].sample.size(), DateFormats[i].picture.size());
    }
    for (size_t i = 0; i < TimeFormats.size(); ++i)
        EXPECT_EQ(TimeFormatFromName(TimeFormats[i].key, 0).id, i);

    // Name lookups are exact: "ddmmyyyy" finds its row and gives its picture.
    EXPECT_EQ(DateFormatFromName("ddmmyyyy", 0).picture, "dd.MM.yyyy");
    EXPECT_EQ(DateFormatFromName("MMDDYY", 0).key, "std"); // other letter case: no row
    // The empty name misses, so fallback id 5 is used, and its key is "yymmdd".
    EXPECT_EQ(DateFormatFromName("", 5).key, "yymmdd");
    EXPECT_EQ(DateFormatById(9).key, "std"); // unknown id shown and saved as row 0
    EXPECT_EQ(DateFormatById(6).label, "YYYY.MM.DD");
    EXPECT_EQ(TimeFormatFromName("12hs", 0).picture, "hh:mm:ss tt");
    // "13h" has no row, so fallback id 2 gives the "24hs" row.
    EXPECT_EQ(TimeFormatFromName("13h", 2).key, "24hs");
    EXPECT_EQ(TimeFormatById(1).sample, "99:99 AM");
    // Id 4 is one past the last of the four rows, yet it still yields a row, here with key "24h".
    EXPECT_EQ(TimeFormatById(4).key, "24h");
}

} // namespace
} // namespace mirsand
