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
inline constexpr const char *kLocalRootNotDefined = "Local directory path is not defined";
inline constexpr const char *kHostNotDefined = "FTP server is not defined";
// What is said of a server host given as an IPv6 address, which the project cannot use.
inline constexpr const char *kHostIsIpv6 =
    "FTP server \"%s\" is an IPv6 address: IPv6 is not supported, give its IPv4 address or a "
    "host name";

} // namespace mirsand::ProjectText
