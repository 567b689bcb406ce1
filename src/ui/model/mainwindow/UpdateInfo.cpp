#include "ui/model/mainwindow/UpdateInfo.h"

#include "base/TextHelpers.h"

#include <array>

namespace mirsand {
namespace {

// The program's version in the four numbers the update service reads.
std::string UpdateVersionText()
{
    const uint32_t v = kProgramPackedVersion;
    return FormatString("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "." of an ECMAScript pattern: any character but a line terminator. Reply lines hold none,
// but ParseLine may be called with any text.
bool IsAnyCharacter(char c)
{
    return c != '\n' && c != '\r';
}

// "^<prefix>(.+)$": the rest after the prefix, or false.
bool MatchPrefixedRest(std::string_view line, std::string_view prefix, std::string_view &rest)
{
    if (line.size() <= prefix.size() || line.substr(0, prefix.size()) != prefix)
        return false;
    rest = line.substr(prefix.size());
    for (char c : rest) {
        if (!IsAnyCharacter(c))
            return false;
    }
    return true;
}

// kVersionLinePattern. Each number takes one or two digits and is followed by any one
// character, so "Version: 1234567" is 12, 4, 6 and 7 with "3", "5" and nothing between: the
// widths are tried in the order a backtracking engine takes them (two digits before one,
// first number first), and the first set of widths that reaches the end of the line wins.
bool MatchVersionLine(std::string_view line, uint32_t &packed)
{
    constexpr std::string_view prefix = "Version: ";
    if (line.size() < prefix.size() + 7 || line.size() > prefix.size() + 11 ||
        line.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view text = line.substr(prefix.size());
    for (int widths = 0; widths < 16; ++widths) {
        // Bit 3 is the first number's width: 0 = two digits, 1 = one.
        std::array<int, 4> numbers{};
        size_t pos = 0;
        bool ok = true;
        for (int n = 0; n < 4 && ok; ++n) {
            const int width = (widths >> (3 - n)) & 1 ? 1 : 2;
            if (pos + width > text.size()) {
                ok = false;
                break;
            }
            int value = 0;
            for (int i = 0; i < width; ++i) {
                const char c = text[pos + i];
                if (!IsDigit(c)) {
                    ok = false;
                    break;
                }
                value = value * 10 + (c - '0');
            }
            if (!ok)
                break;
            numbers[n] = value;
            pos += width;
            if (n < 3) {
                if (pos >= text.size() || !IsAnyCharacter(text[pos]))
                    ok = false;
                ++pos;
            }
        }
        if (ok && pos == text.size()) {
            packed = static_cast<uint32_t>(numbers[0]) << 24 |
                     static_cast<uint32_t>(numbers[1]) << 16 |
                     static_cast<uint32_t>(numbers[2]) << 8 | static_cast<uint32_t>(numbers[3]);
            return true;
        }
    }
    return false;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHostNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '.';
}

bool IsIpv6LiteralCharacter(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

} // namespace

UpdateInfo::UpdateInfo() = default;
UpdateInfo::~UpdateInfo() = default;

void UpdateInfo::BeginReply()
{
    m_packedVersion = 0;
    m_downloadAddress.clear();
    m_infoText.clear();
    m_line.clear();
    m_lineTooLong = false;
}

bool UpdateInfo::FeedReply(std::string_view bytes)
{
    if (m_lineTooLong)
        return false;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            ParseLine(m_line);
            m_line.clear();
            continue;
        }
        m_line += c;
        if (m_line.size() > kLongestReplyLine) {
            m_lineTooLong = true;
            m_line.clear();
            return false;
        }
    }
    return true;
}

bool UpdateInfo::EndReply()
{
    if (m_lineTooLong)
        return false;
    ParseLine(m_line);
    m_line.clear();
    return m_packedVersion != 0 && !m_downloadAddress.empty() && !m_infoText.empty();
}

void UpdateInfo::ParseLine(std::string_view line)
{
    uint32_t packed = 0;
    if (MatchVersionLine(line, packed))
        m_packedVersion = packed;
    std::string_view rest;
    if (MatchPrefixedRest(line, "Download: ", rest))
        m_downloadAddress = rest;
    if (MatchPrefixedRest(line, "Info: ", rest))
        m_infoText = rest;
}

std::string FormatUpdateRequestUrl(std::string_view endpoint)
{
    return std::string(endpoint) + "?version=" + UpdateVersionText() + "&source=application";
}

std::string UpdateUserAgent()
{
    return "Mirsand/" + UpdateVersionText();
}

HttpsAuthority ParseStrictHttpsAuthority(std::string_view address)
{
    for (char c : address) {
        // Printable ASCII only: no blanks or controls a browser might skip or fold, and no
        // backslash, which browsers read as "/" and so as the end of the host.
        if (c < 0x21 || c > 0x7E || c == '\\')
            return {};
    }
    constexpr std::string_view scheme = "https://";
    if (address.size() < scheme.size())
        return {};
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (LowerAscii(address[i]) != scheme[i])
            return {};
    }
    std::string_view rest = address.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return {};

    std::string_view host;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1)
            return {};
        host = authority.substr(1, close - 1);
        for (char c : host) {
            if (!IsIpv6LiteralCharacter(c))
                return {};
        }
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return {};
            port = after.substr(1);
            if (port.empty())
                return {};
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty())
                return {};
        }
        for (char c : host) {
            if (!IsHostNameCharacter(c))
                return {};
        }
    }
    if (host.empty())
        return {};

    HttpsAuthority result;
    result.port = 443;
    if (!port.empty()) {
        if (port.size() > 5)
            return {};
        uint32_t value = 0;
        for (char c : port) {
            if (!IsDigit(c))
                return {};
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535)
            return {};
        result.port = static_cast<uint16_t>(value);
    }
    result.host.reserve(host.size());
    for (char c : host)
        result.host += LowerAscii(c);
    return result;
}

bool IsAllowedDownloadAddress(std::string_view address, std::string_view endpoint)
{
    const HttpsAuthority download = ParseStrictHttpsAuthority(address);
    const HttpsAuthority service = ParseStrictHttpsAuthority(endpoint);
    return !download.host.empty() && !service.host.empty() && download.host == service.host;
}

} // namespace mirsand
