#pragma once

// One pairing of a local directory tree with a server directory: where both roots are, how to
// reach the server, which files to leave out or rename and which items follow which sync mode.
// The front end that opened it owns it (shared); the engine and the FTP client only read it.
//
// Project has no lock: it is changed only on the thread that owns it, between tasks, while task
// threads read it only when the owner waits for them.

#include "engine/common/EngineChoices.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "ftp/ConnectionChoices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

// The two roots and the server connection. The record enforces no range: whoever writes it
// (the project file reader, the settings dialog) keeps the values inside the ranges noted.
struct ProjectSettings
{
    std::string localRoot;            // local directory path
    std::string hostName;             // passes IsValidHostName
    std::string remoteRoot;           // server path in NormalizeServerPath form
    Encryption encryption = Encryption::Auto;
    bool anonymous = true;            // log in as "anonymous"
    std::string userName;             // when not anonymous
    std::string password;             // clear in memory, scrambled when stored
    uint32_t connectionCount = 3;     // 1..10 parallel sessions
    uint32_t port = 0;                // 0 (21, or 990 for implicit TLS) or 1..65535
    TransferMode transferMode = TransferMode::ProgramDefault;
    uint32_t answerTimeout = 10;      // 5..120 seconds to wait for a reply
    uint32_t reconnectionCount = 3;   // 0..99 tries (0 and 1 both mean one try)
    uint32_t reconnectionTimeout = 5; // 1..20 seconds between tries
    ServerEncoding encoding = ServerEncoding::WindowsDefault;
    bool utf8Feature = true;          // switch to UTF-8 when "OPTS UTF8 ON" is accepted
    bool clientInfo = false;          // send CLNT when the server lists it
    TimeZoneDetection timeZoneDetect = TimeZoneDetection::AutoFullTime;
    int32_t timeZone = 0;             // -720..840 minutes, with TimeZoneDetection::Fixed
    int32_t timeCorrection = 0;       // -840..840 minutes added to server times
    bool copyFileTime = false;        // set server file times to the local ones after upload
    ProxyType proxyType = ProxyType::ProgramDefault;
    std::string proxyHostName;        // passes IsValidHostName
    uint32_t proxyPort = 1080;        // 1..65535
    std::string proxyUserName;        // empty: no SOCKS5 authentication
    std::string proxyPassword;        // clear in memory, scrambled when stored

    bool operator==(const ProjectSettings &) const = default;
};

// Ranges of the settings above, for the readers that clamp and the dialogs that offer them.
inline constexpr uint32_t kMinConnectionCount = 1, kMaxConnectionCount = 10;
inline constexpr uint32_t kMaxPort = 65535;
inline constexpr uint32_t kMinAnswerTimeout = 5, kMaxAnswerTimeout = 120;
inline constexpr uint32_t kMaxReconnectionCount = 99;
inline constexpr uint32_t kMinReconnectionTimeout = 1, kMaxReconnectionTimeout = 20;
// Zones run from UTC-12:00 (Baker Island) to UTC+14:00 (Kiribati's Line Islands); New Zealand's
// summer, Tonga and Samoa lie beyond +12:00.
inline constexpr int32_t kMinTimeZoneMinutes = -720, kMaxTimeZoneMinutes = 840;
// A server that answers on its local clock at +14:00 needs a correction of -14:00.
inline constexpr int32_t kMinTimeCorrectionMinutes = -840, kMaxTimeCorrectionMinutes = 840;

struct Project
{
    bool modified = false; // unsaved changes; the engine never sets it
    std::string filePath;  // the project file; empty until saved
    ProjectSettings settings;
    std::vector<std::string> excludePatterns; // in file order
    std::vector<RenameRule> renameRules;      // in file order, first match wins
    SyncProperties syncProperties;            // starts with the root directory "" as full
};

// A new blank project: anonymous, default settings, no rules, the root synchronised in full.
std::shared_ptr<Project> MakeProject();
// The project File > New Blank Project starts: MakeProject, with the server's names in UTF-8,
// the encoding of this system's file names. (A project file that leaves the encoding out
// still reads as Windows-1252.)
std::shared_ptr<Project> MakeNewWindowProject();

// The one host-name check: true for the empty text and for texts made only of ".", "-", the
// digits and the ASCII letters. Anything else (a blank, "_", a non-ASCII letter) is refused, so
// a host name never carries text that a resolver or a command line could take otherwise.
bool IsValidHostName(std::string_view text);

// Whether a host text is an IPv6 address ("::1", "[2001:db8::1]", "fe80::1%eth0"): the program
// speaks IPv4 only, so such a host is refused with words that say so.
bool IsIpv6Address(std::string_view text);

} // namespace mirsand
