/*
 * Table-driven checks of the keyword vocabularies that turn stored words into numbers and back.
 * Each vocabulary is a KeywordTable of KeywordRow word/value pairs; typed helpers sit on top,
 * while KeywordValue and KeywordWord read a table directly. Matching is exact, and a miss gives
 * the first row, or, for helpers taking a second argument, that argument's row when one exists.
 * The same word can carry different numbers in different vocabularies, so each case names its
 * table for the failure message.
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
    // Printed in the failure message only, to tell which vocabulary a case belongs to.
    const char *table;
    uint32_t (*lookup)(std::string_view);
    const char *word;
    uint32_t expected;
};

// Forwards the text to RegistryTransferModeFromName so the case table can hold it as its lookup.
uint32_t RegistryMode(std::string_view text)
{
    return RegistryTransferModeFromName(text);
}

// Registry and project vocabularies number the same modes differently: passive is 0 in the
// registry table but 2 in the project table.
const WordCase kWordCases[] = {
    {"registry mode", RegistryMode, "passive", 0},
    {"registry mode", RegistryMode, "active", 1},
    {"registry mode", RegistryMode, "Passive", 0}, // capital P: no row, first row
    {"registry mode", RegistryMode, "Active", 0},
    {"registry mode", RegistryMode, " active", 0}, // leading blank: no row
    {"registry mode", RegistryMode, "active ", 0},
    {"registry mode", RegistryMode, "default", 0}, // a project word only
    {"registry mode", RegistryMode, "", 0},
    {"registry proxy", RegistryProxyTypeFromName, "direct", 0},
    {"registry proxy", RegistryProxyTypeFromName, "socks5", 1},
    {"registry proxy", RegistryProxyTypeFromName, "SOCKS5", 0},
    {"project mode", TransferModeFromText, "default", 0},
    {"project mode", TransferModeFromText, "active", 1},
    {"project mode", TransferModeFromText, "passive", 2},
    {"project mode", TransferModeFromText, "PASSIVE", 0},
    {"project proxy", ProxyTypeFromText, "default", 0},
    {"project proxy", ProxyTypeFromText, "direct", 1}, // 0 in the settings store
    {"project proxy", ProxyTypeFromText, "socks5", 2},
    {"project proxy", ProxyTypeFromText, "socks4", 0},
    {"encryption", EncryptionFromText, "auto", 0},
    {"encryption", EncryptionFromText, "plain", 1},
    {"encryption", EncryptionFromText, "explicit", 2},
    {"encryption", EncryptionFromText, "implicit", 3},
    {"encryption", EncryptionFromText, "tls", 0},
    {"encryption", EncryptionFromText, "implicit\n", 0},
};

// Each failure prints the table name and the quoted word, so blank and newline cases stay visible.
TEST(KeywordTables, WordsReadAsValuesExactly)
{
    for (const WordCase &c : kWordCases)
        EXPECT_EQ(c.lookup(c.word), c.expected) << c.table << " \"" << c.word << "\"";
}

// Value -> word; values without a row are written as the first row's word.
struct ValueCase
{
    const char *table;
    std::string_view (*lookup)(uint32_t);
    uint32_t value;
    const char *expected;
};

// Values 7, 4, 9 and 0xFFFFFFFF have no rows and come back as the first row's word; for registry
// proxy that first word is "direct", so value 2 writes "direct" while "direct" reads back as 0.
const ValueCase kValueCases[] = {
    {"registry mode", RegistryTransferModeName, 0, "passive"},
    {"registry mode", RegistryTransferModeName, 1, "active"},
    {"registry mode", RegistryTransferModeName, 7, "passive"},
    {"registry proxy", RegistryProxyTypeName, 1, "socks5"},
    {"registry proxy", RegistryProxyTypeName, 2, "direct"},
    {"project mode", TransferModeToText, 1, "active"},
    {"project mode", TransferModeToText, 2, "passive"},
    {"project mode", TransferModeToText, 7, "default"},
    {"project proxy", ProxyTypeToText, 1, "direct"},
    {"project proxy", ProxyTypeToText, 2, "socks5"},
    {"project proxy", ProxyTypeToText, 0xFFFFFFFF, "default"},
    {"encryption", EncryptionToText, 3, "implicit"},
    {"encryption", EncryptionToText, 4, "auto"},
    {"time zone", TimeZoneDetectToText, 1, "auto-imperfect-time"},
    {"time zone", TimeZoneDetectToText, 3, "auto-full-time"},
    {"sync", SyncModeToText, 3, "no-sync"},
    {"sync", SyncModeToText, 9, "inherit"},
};

TEST(KeywordTables, ValuesWriteAsWords)
{
    for (const ValueCase &c : kValueCases)
        EXPECT_EQ(c.lookup(c.value), c.expected) << c.table << " " << c.value;
}

TEST(KeywordTables, EveryWordRoundTripsInItsOwnVocabulary)
{
    // Loops over every row of seven tables; a word or value listed twice in one table with
    // different partners would make one of these checks fail.
    for (KeywordTable table :
         {RegistryTransferModeNames, RegistryProxyTypeNames, EncryptionNames, TransferModeNames,
          ProxyTypeNames, TimeZoneModeNames, SyncModeNames}) {
        for (const KeywordRow &row : table) {
            EXPECT_EQ(KeywordValue(table, row.word), row.value) << row.word;
            EXPECT_EQ(KeywordWord(table, row.value), row.word);
        }
    }
    // An out-of-range value is written as the first word, which reads back as 0.
    EXPECT_EQ(TransferModeFromText(TransferModeToText(7)), 0u);
    // 7 writes as "passive", which reads back as 0, so the out-of-range value is not preserved.
    EXPECT_EQ(RegistryTransferModeFromName(RegistryTransferModeName(7)), 0u);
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
    // Traces: "Merge" misses and fallback 3 has a row, giving 3; "bogus" with fallback 4 finds
    // neither, giving the first row's 0; the empty word takes fallback 2.
    const Case syncCases[] = {
        {"merge", 0, 2}, {"merge", 3, 2}, {"Merge", 3, 3}, {"bogus", 0, 0},
        {"bogus", 1, 1}, {"bogus", 4, 0}, {"", 2, 2},      {"no-sync", 1, 3},
    };
    for (const Case &c : syncCases)
        EXPECT_EQ(SyncModeFromText(c.word, c.fallback).value, c.expected) << c.word << c.fallback;
    // "fixed" is found; "Fixed" misses, so fallback 1 is used, while fallback 5 has no row and
    // gives 0.
    EXPECT_EQ(TimeZoneDetectFromText("fixed", 0).value, 2u);
    EXPECT_EQ(TimeZoneDetectFromText("Fixed", 1).value, 1u);
    EXPECT_EQ(TimeZoneDetectFromText("Fixed", 5).value, 0u);

    // Encoding lookups follow the same order but return rows with id, key and label; "UTF-8" in
    // capitals misses and falls to id 0.
    EXPECT_EQ(EncodingFromText("utf-8", 0).id, 1u);
    EXPECT_EQ(EncodingFromText("UTF-8", 0).id, 0u);
    EXPECT_EQ(EncodingFromText("latin1", 1).id, 1u);
    EXPECT_EQ(EncodingFromText("latin1", 7).id, 0u);
    EXPECT_EQ(EncodingById(1).key, "utf-8");
    EXPECT_EQ(EncodingById(2).key, "win-default");
    EXPECT_EQ(EncodingById(0).label, "Windows Default");
}

TEST(KeywordTables, DateAndTimeFormats)
{
    // The counts pin the table sizes so the id-equals-index loops below cover every row.
    ASSERT_EQ(DateFormats.size(), 7u);
    ASSERT_EQ(TimeFormats.size(), 4u);
    for (size_t i = 0; i < DateFormats.size(); ++i) {
        EXPECT_EQ(DateFormats[i].id, i);
        EXPECT_EQ(DateFormatFromName(DateFormats[i].key, 0).id, i);
        // The sample is as wide as any text the picture produces.
        EXPECT_EQ(DateFormats[i].sample.size(), DateFormats[i].picture.size());
    }
    for (size_t i = 0; i < TimeFormats.size(); ++i)
        EXPECT_EQ(TimeFormatFromName(TimeFormats[i].key, 0).id, i);

    EXPECT_EQ(DateFormatFromName("ddmmyyyy", 0).picture, "dd.MM.yyyy");
    EXPECT_EQ(DateFormatFromName("MMDDYY", 0).key, "std"); // other letter case: no row
    EXPECT_EQ(DateFormatFromName("", 5).key, "yymmdd");
    EXPECT_EQ(DateFormatById(9).key, "std"); // unknown id shown and saved as row 0
    EXPECT_EQ(DateFormatById(6).label, "YYYY.MM.DD");
    EXPECT_EQ(TimeFormatFromName("12hs", 0).picture, "hh:mm:ss tt");
    EXPECT_EQ(TimeFormatFromName("13h", 2).key, "24hs");
    EXPECT_EQ(TimeFormatById(1).sample, "99:99 AM");
    // Time ids run 0 to 3, so 4 has no row and gives row 0, whose key is "24h".
    EXPECT_EQ(TimeFormatById(4).key, "24h");
}

} // namespace
} // namespace mirsand
