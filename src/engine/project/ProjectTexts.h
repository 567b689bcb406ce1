#pragma once

// What both programs say about a project in the same words: the failures of reading its file
// ("%s" the file as each program names it, the console as typed, the window by its full path)
// and the settings nothing can run without. The console prints them as lines, the window shows
// them in its boxes and panels. Texts the two word each in their own way stay in their own
// tables (console/ConsoleMessages.h says why).

namespace mirsand::ProjectText {

inline constexpr const char *kParserError = "MSXML Parser Error";
inline constexpr const char *kFileReadError = "File \"%s\" read error";
inline constexpr const char *kFileParseError = "File \"%s\" parse error";
// What follows kFileParseError (after ": ") when the file holds a slip that could change what a
// run deletes. Names in the file are case-sensitive; a sync word may differ from its row only in
// letter case, blanks and hyphens.
inline constexpr const char *kSettingNameCase =
    "setting \"%s\" is not known (names are case-sensitive): did you mean \"%s\"?";
inline constexpr const char *kAttributeNameCase =
    "attribute \"%s\" of element \"%s\" is not known (names are case-sensitive): did you mean "
    "\"%s\"?";
// The values are not shown: one may be a password.
inline constexpr const char *kSettingGivenTwice = "setting \"%s\" is given twice, with two values";
inline constexpr const char *kUnknownDirectoryMode =
    "unknown value \"%s\" of \"sync\" for directory \"%s\": the values are \"inherit\", "
    "\"full\", \"merge\" and \"no-sync\"";
inline constexpr const char *kUnknownFileMode =
    "unknown value \"%s\" of \"sync\" for file \"%s\": the values are \"inherit\", \"full\", "
    "\"merge\" and \"no-sync\"";
inline constexpr const char *kMissingDirectoryMode = "no \"sync\" for directory \"%s\"";
inline constexpr const char *kMissingFileMode = "no \"sync\" for file \"%s\"";
inline constexpr const char *kLocalRootNotDefined = "Local directory path is not defined";
inline constexpr const char *kHostNotDefined = "FTP server is not defined";
// What is said of a server host given as an IPv6 address, which the project cannot use.
inline constexpr const char *kHostIsIpv6 =
    "FTP server \"%s\" is an IPv6 address: IPv6 is not supported, give its IPv4 address or a "
    "host name";

} // namespace mirsand::ProjectText
