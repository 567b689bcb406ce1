/*
 * Holds the fixed tables that tie each stored word to its number, and the lookups over them. Every
 * lookup is a linear scan in row order, so the first matching row wins. When nothing matches, the
 * result falls back to the first row, so no table may be empty. Typed wrappers cast the engine's
 * and the FTP client's enums to and from the tables' uint32_t values. Encoding and date/time rows,
 * which carry an id and a key, share the RowById and RowByKey templates.
 */
#include "engine/common/KeywordTables.h"

namespace mirsand {
namespace {

// Settings store numbering: "passive" is 0 here but 2 in kTransferModeNames, and "direct" is 0
// here but 1 in kProxyTypeNames, which is why the two vocabularies cannot share a table.
constexpr KeywordRow kRegistryTransferModeNames[] = {{0, "passive"}, {1, "active"}};
constexpr KeywordRow kRegistryProxyTypeNames[] = {{0, "direct"}, {1, "socks5"}};
constexpr KeywordRow kEncryptionNames[] = {
    {0, "auto"}, {1, "plain"}, {2, "explicit"}, {3, "implicit"}};
constexpr KeywordRow kTransferModeNames[] = {{0, "default"}, {1, "active"}, {2, "passive"}};
constexpr KeywordRow kProxyTypeNames[] = {{0, "default"}, {1, "direct"}, {2, "socks5"}};
constexpr KeywordRow kTimeZoneModeNames[] = {
    {0, "auto-full-time"}, {1, "auto-imperfect-time"}, {2, "fixed"}};
constexpr KeywordRow kSyncModeNames[] = {{0, "inherit"}, {1, "full"}, {2, "merge"}, {3, "no-sync"}};

// Order matters: the first row is what EncodingById returns for an id no row holds.
constexpr EncodingOption kEncodingOptions[] = {
    {ServerEncoding::WindowsDefault, "win-default", "Windows Default"},
    {ServerEncoding::Utf8, "utf-8", "UTF-8"},
};

// The first row, "std", is the fallback for any unknown date format id or name.
constexpr DateTimeFormatInfo kDateFormats[] = {
    {0, "std", "YYYY-MM-DD", "yyyy-MM-dd", "9999-99-99"},
    {1, "mmddyy", "MM/DD/YY", "MM/dd/yy", "99/99/99"},
    {2, "mmddyyyy", "MM/DD/YYYY", "MM/dd/yyyy", "99/99/9999"},
    {3, "ddmmyy", "DD.MM.YY", "dd.MM.yy", "99.99.99"},
    {4, "ddmmyyyy", "DD.MM.YYYY", "dd.MM.yyyy", "99.99.9999"},
    {5, "yymmdd", "YY.MM.DD", "yy.MM.dd", "99.99.99"},
    {6, "yyyymmdd", "YYYY.MM.DD", "yyyy.MM.dd", "9999.99.99"},
};

constexpr DateTimeFormatInfo kTimeFormats[] = {
    {0, "24h", "23:49", "HH:mm", "99:99"},
    {1, "12h", "11:49 PM", "hh:mm tt", "99:99 AM"},
    {2, "24hs", "23:49:31", "HH:mm:ss", "99:99:99"},
    {3, "12hs", "11:49:31 PM", "hh:mm:ss tt", "99:99:99 AM"},
};

// Rows with a key and an id (encodings, date and time formats) share these two lookups.
template<class Row, class Id>
const Row &RowById(std::span<const Row> rows, Id id)
{
    // Linear scan in row order; if two rows had the same id, the earlier one would always be
    // returned.
    for (const Row &row : rows) {
        if (row.id == id)
            return row;
    }
    // Fallback for an unknown id; front() requires every table passed here to have at least one
    // row.
    return rows.front();
}

template<class Row, class Id>
const Row &RowByKey(std::span<const Row> rows, std::string_view key, Id fallback)
{
    for (const Row &row : rows) {
        if (row.key == key)
            return row;
    }
    // A key miss tries the fallback id, and a missing fallback id ends at the first row:
    // EncodingFromText("latin1", ServerEncoding::Utf8) returns the "utf-8" row.
    return RowById(rows, fallback);
}

} // namespace

// constinit makes these spans constant-initialised, so other static initialisers can read them
// regardless of initialisation order across translation units.
constinit const KeywordTable RegistryTransferModeNames{kRegistryTransferModeNames};
constinit const KeywordTable RegistryProxyTypeNames{kRegistryProxyTypeNames};
constinit const KeywordTable EncryptionNames{kEncryptionNames};
constinit const KeywordTable TransferModeNames{kTransferModeNames};
constinit const KeywordTable ProxyTypeNames{kProxyTypeNames};
constinit const KeywordTable TimeZoneModeNames{kTimeZoneModeNames};
constinit const KeywordTable SyncModeNames{kSyncModeNames};
constinit const std::span<const EncodingOption> EncodingOptions{kEncodingOptions};
constinit const std::span<const DateTimeFormatInfo> DateFormats{kDateFormats};
constinit const std::span<const DateTimeFormatInfo> TimeFormats{kTimeFormats};

// Exact match only: KeywordValue(TransferModeNames, "Passive") returns 0 ("default"), because the
// comparison is case-sensitive.
uint32_t KeywordValue(KeywordTable table, std::string_view text)
{
    for (const KeywordRow &row : table) {
        if (row.word == text)
            return row.value;
    }
    return table.front().value;
}

// An out-of-range value writes the first row's word: KeywordWord(SyncModeNames, 7) gives
// "inherit".
std::string_view KeywordWord(KeywordTable table, uint32_t value)
{
    for (const KeywordRow &row : table) {
        if (row.value == value)
            return row.word;
    }
    return table.front().word;
}

// Two passes: the word wins, then the fallback's row, then the first row.
// SyncModeFromText("mirror", SyncMode::Merge) ends in the second pass at the "merge" row.
const KeywordRow &KeywordRowFor(KeywordTable table, std::string_view text, uint32_t fallback)
{
    for (const KeywordRow &row : table) {
        if (row.word == text)
            return row;
    }
    for (const KeywordRow &row : table) {
        if (row.value == fallback)
            return row;
    }
    return table.front();
}

// Needed because KeywordValue gives the same result for the first row's word and for an unknown
// word; this tells the two apart.
bool IsKeywordWord(KeywordTable table, std::string_view text)
{
    for (const KeywordRow &row : table) {
        if (row.word == text)
            return true;
    }
    return false;
}

namespace {

// The one place where a choice meets its table's number: the enums are numbered as the tables.
template<class Choice>
Choice ValueOf(KeywordTable table, std::string_view text)
{
    // The cast trusts the enum's numbering to equal the table's; renumbering either side silently
    // changes which word maps to which choice.
    return static_cast<Choice>(KeywordValue(table, text));
}

template<class Choice>
std::string_view WordOf(KeywordTable table, Choice value)
{
    return KeywordWord(table, static_cast<uint32_t>(value));
}

template<class Choice>
Choice RowValueOf(KeywordTable table, std::string_view text, Choice fallback)
{
    // The fallback goes in as a number and the chosen row's value comes back out as the enum.
    return static_cast<Choice>(KeywordRowFor(table, text, static_cast<uint32_t>(fallback)).value);
}

} // namespace

Encryption EncryptionFromText(std::string_view text)
{
    return ValueOf<Encryption>(EncryptionNames, text);
}
TransferMode TransferModeFromText(std::string_view text)
{
    return ValueOf<TransferMode>(TransferModeNames, text);
}
ProxyType ProxyTypeFromText(std::string_view text)
{
    return ValueOf<ProxyType>(ProxyTypeNames, text);
}
std::string_view EncryptionToText(Encryption value)
{
    return WordOf(EncryptionNames, value);
}
std::string_view TransferModeToText(TransferMode value)
{
    return WordOf(TransferModeNames, value);
}
std::string_view ProxyTypeToText(ProxyType value)
{
    return WordOf(ProxyTypeNames, value);
}
TimeZoneDetection TimeZoneDetectFromText(std::string_view text, TimeZoneDetection fallback)
{
    return RowValueOf(TimeZoneModeNames, text, fallback);
}
SyncMode SyncModeFromText(std::string_view text, SyncMode fallback)
{
    return RowValueOf(SyncModeNames, text, fallback);
}
std::string_view TimeZoneDetectToText(TimeZoneDetection value)
{
    return WordOf(TimeZoneModeNames, value);
}
std::string_view SyncModeToText(SyncMode value)
{
    return WordOf(SyncModeNames, value);
}

// The settings store table is used here, so the same word can yield a different number than the
// project file lookups give.
DataConnectionMode RegistryTransferModeFromName(std::string_view text)
{
    return ValueOf<DataConnectionMode>(RegistryTransferModeNames, text);
}
ProxyKind RegistryProxyTypeFromName(std::string_view text)
{
    return ValueOf<ProxyKind>(RegistryProxyTypeNames, text);
}
std::string_view RegistryTransferModeName(DataConnectionMode value)
{
    return WordOf(RegistryTransferModeNames, value);
}
std::string_view RegistryProxyTypeName(ProxyKind value)
{
    return WordOf(RegistryProxyTypeNames, value);
}

const EncodingOption &EncodingFromText(std::string_view text, ServerEncoding fallback)
{
    return RowByKey(EncodingOptions, text, fallback);
}
const EncodingOption &EncodingById(ServerEncoding id)
{
    return RowById(EncodingOptions, id);
}
bool IsEncodingKey(std::string_view text)
{
    for (const EncodingOption &row : EncodingOptions) {
        if (row.key == text)
            return true;
    }
    return false;
}
const DateTimeFormatInfo &DateFormatFromName(std::string_view text, uint32_t fallback)
{
    return RowByKey(DateFormats, text, fallback);
}
const DateTimeFormatInfo &TimeFormatFromName(std::string_view text, uint32_t fallback)
{
    return RowByKey(TimeFormats, text, fallback);
}
// An unknown id gives the "std" row, never an error.
const DateTimeFormatInfo &DateFormatById(uint32_t id)
{
    return RowById(DateFormats, id);
}
const DateTimeFormatInfo &TimeFormatById(uint32_t id)
{
    return RowById(TimeFormats, id);
}

} // namespace mirsand
