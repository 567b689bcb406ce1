#pragma once

// The words under which options are stored. Every option that chooses among named alternatives
// is written to the settings store or to the project file as a word, never as a number, and
// the two places use different values for the same words: in the settings store "passive" and
// "direct" are 0, in the project file 0 is "default" (take the program-wide setting),
// "active" 1, "passive" 2, "direct" 1 and "socks5" 2. The two vocabularies therefore have
// separate tables and separate lookups (the Registry... names belong to the settings store).
//
// All lookups compare whole texts exactly: case-sensitive, no trimming. The first row of every
// table is the fallback of both directions, so a reader never fails on a word and an
// out-of-range value is written as the first row's word.

#include "engine/common/EngineChoices.h"
#include "ftp/ConnectionChoices.h"
#include "ftp/net/ProxySettings.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace mirsand {

struct KeywordRow
{
    uint32_t value;
    std::string_view word;
};
using KeywordTable = std::span<const KeywordRow>;

extern const KeywordTable RegistryTransferModeNames; // 0 "passive", 1 "active"
extern const KeywordTable RegistryProxyTypeNames;    // 0 "direct", 1 "socks5"
extern const KeywordTable EncryptionNames;   // 0 "auto", 1 "plain", 2 "explicit", 3 "implicit"
extern const KeywordTable TransferModeNames; // 0 "default", 1 "active", 2 "passive"
extern const KeywordTable ProxyTypeNames;    // 0 "default", 1 "direct", 2 "socks5"
extern const KeywordTable
    TimeZoneModeNames;                   // 0 "auto-full-time", 1 "auto-imperfect-time", 2 "fixed"
extern const KeywordTable SyncModeNames; // 0 "inherit", 1 "full", 2 "merge", 3 "no-sync"

// Generic lookups over any keyword table.
// The value of the first row whose word equals text; the first row's value when none does.
uint32_t KeywordValue(KeywordTable table, std::string_view text);
// The word of the first row whose value equals value; the first row's word when none does.
std::string_view KeywordWord(KeywordTable table, uint32_t value);
// The first row whose word equals text; else the first row whose value equals fallback; else
// the first row.
const KeywordRow &KeywordRowFor(KeywordTable table, std::string_view text, uint32_t fallback);
// Whether a row holds exactly this word (readers say when a word falls back).
bool IsKeywordWord(KeywordTable table, std::string_view text);

// Project file words. The value of a word no row holds is the first row's; a value no row holds
// is written as the first row's word.
Encryption EncryptionFromText(std::string_view text);
TransferMode TransferModeFromText(std::string_view text);
ProxyType ProxyTypeFromText(std::string_view text);
std::string_view EncryptionToText(Encryption value);
std::string_view TransferModeToText(TransferMode value);
std::string_view ProxyTypeToText(ProxyType value);
// The word's row; else the fallback's row; else the first row.
TimeZoneDetection TimeZoneDetectFromText(std::string_view text, TimeZoneDetection fallback);
SyncMode SyncModeFromText(std::string_view text, SyncMode fallback);
std::string_view TimeZoneDetectToText(TimeZoneDetection value);
std::string_view SyncModeToText(SyncMode value);

// Settings store words.
DataConnectionMode RegistryTransferModeFromName(std::string_view text);
ProxyKind RegistryProxyTypeFromName(std::string_view text);
std::string_view RegistryTransferModeName(DataConnectionMode value);
std::string_view RegistryProxyTypeName(ProxyKind value);

// Text encodings a project can start its sessions with: key is the project file word, label
// what the server settings list.
struct EncodingOption
{
    ServerEncoding id;
    std::string_view key;
    std::string_view label;
};
extern const std::span<const EncodingOption> EncodingOptions; // 0 "win-default", 1 "utf-8"

// The first row whose key equals text; else the row whose id is fallback; else the first row.
const EncodingOption &EncodingFromText(std::string_view text, ServerEncoding fallback);
// The row whose id is id; the first row when none is.
const EncodingOption &EncodingById(ServerEncoding id);
// Whether a row's key is exactly this text.
bool IsEncodingKey(std::string_view text);

// Date and time display formats. id is what ProgramSettings holds, key the settings store word,
// label the choice offered to the user, picture the format picture (yyyy, MM, dd, HH, hh, mm,
// ss, tt as in the en-US date and time pictures) and sample the widest text the column can
// show, measured to size the columns.
struct DateTimeFormatInfo
{
    uint32_t id;
    std::string_view key;
    std::string_view label;
    std::string_view picture;
    std::string_view sample;
};
extern const std::span<const DateTimeFormatInfo> DateFormats; // 7 rows, "std" first
extern const std::span<const DateTimeFormatInfo> TimeFormats; // 4 rows, "24h" first

const DateTimeFormatInfo &DateFormatFromName(std::string_view text, uint32_t fallback);
const DateTimeFormatInfo &TimeFormatFromName(std::string_view text, uint32_t fallback);
const DateTimeFormatInfo &DateFormatById(uint32_t id);
const DateTimeFormatInfo &TimeFormatById(uint32_t id);

} // namespace mirsand
