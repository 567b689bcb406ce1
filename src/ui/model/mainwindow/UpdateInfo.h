#pragma once

// What the update service answers, read line by line, and the checks around its addresses.
// The request itself (Qt Network, asynchronous) lives with the windowed program; this part
// needs no network and no display.
//
// A reply, as the service sends it (lines end with CR, LF or both; other lines are ignored,
// a later line replaces an earlier value):
//
//     Version: 1.6.0.1
//     Download: https://update.example/mirsand/setup
//     Info: Faster uploads

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsand {

// The program's own version, packed a << 24 | b << 16 | c << 8 | d.
inline constexpr uint32_t kProgramPackedVersion = MIRSAND_VERSION_PACKED;

// The three reply lines in ECMAScript regular-expression form. The dots of the version are
// not escaped: any one character separates its numbers. UpdateInfo matches exactly these
// languages by hand, since a backtracking regex engine recurses once per character and a
// long line from the network would overflow the stack.
inline constexpr const char *kVersionLinePattern =
    R"(^Version: (\d{1,2}).(\d{1,2}).(\d{1,2}).(\d{1,2})$)";
inline constexpr const char *kDownloadLinePattern = R"(^Download: (.+)$)";
inline constexpr const char *kInfoLinePattern = R"(^Info: (.+)$)";

// A line that reaches this many characters ends the reply as a failure.
inline constexpr size_t kLongestReplyLine = 0x10000;

class UpdateInfo
{
public:
    UpdateInfo();
    ~UpdateInfo();

    // Starts a reply: clears the version, the addresses, the info text and the current line.
    void BeginReply();
    // The next bytes of the reply; each byte is one character, CR and LF end a line (an empty
    // line is parsed too and matches nothing). False once a line has grown past
    // kLongestReplyLine characters: the reply is refused and later bytes are ignored.
    bool FeedReply(std::string_view bytes);
    // After the last byte: parses the last line. True when a version, a download address and
    // an info text were all read and no line was too long.
    bool EndReply();

    // Matches one line (without its end) against the three patterns and keeps what matched.
    void ParseLine(std::string_view line);

    // 0 when no version line was read.
    uint32_t PackedVersion() const { return m_packedVersion; }
    const std::string &DownloadAddress() const { return m_downloadAddress; }
    // Read but never shown.
    const std::string &InfoText() const { return m_infoText; }

    // True when the version read is greater than this program's (unsigned comparison).
    bool IsNewerThanProgram() const { return m_packedVersion > kProgramPackedVersion; }

private:
    uint32_t m_packedVersion = 0;
    std::string m_downloadAddress;
    std::string m_infoText;
    std::string m_line;
    bool m_lineTooLong = false;
};

// The request address: "<endpoint>?version=1.6.0.0&source=application".
std::string FormatUpdateRequestUrl(std::string_view endpoint);
// The agent name sent with the request: "Mirsand/1.6.0.0", the same version.
std::string UpdateUserAgent();

// Host (without brackets for IPv6 literals, lower case) and port of an https address written
// strictly: "https://" (scheme in any case), a host with an optional ":port" (1..65535), then
// the end or "/", "?" or "#"; printable ASCII only, no user-info ("@"), no backslash, no "%"
// in the host. Empty host when the address is not such an address.
struct HttpsAuthority
{
    std::string host;
    uint16_t port = 0;
};
HttpsAuthority ParseStrictHttpsAuthority(std::string_view address);

// Whether the download address of a reply may be opened in the browser: a strict https
// address (as above) on the same host as the update endpoint. Anything else is never opened.
bool IsAllowedDownloadAddress(std::string_view address, std::string_view endpoint);

} // namespace mirsand
