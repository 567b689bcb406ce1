#pragma once

// The display-free part of the server settings dialog: its fixed lists, the texts of its pages
// and messages, which controls are enabled, the port shown for the default port, and the checks
// of the two host names. The dialog only copies between these and its controls.

#include "engine/project/Project.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirsand {

// One row of a fixed drop-down list: the value it stands for and its text.
struct ChoiceRow
{
    uint32_t value;
    const char *text;
};

// In display order; when nothing is selected the first row's value is taken.
std::span<const ChoiceRow> EncryptionChoices();
std::span<const ChoiceRow> TransferModeChoices();
std::span<const ChoiceRow> ProxyTypeChoices();
// The rows of EncodingOptions with their labels.
std::span<const ChoiceRow> StartEncodingChoices();

namespace ServerSettingsText {
inline constexpr const char *kTitle = "Select FTP Server";
inline constexpr const char *kGeneralPage = "General";
inline constexpr const char *kAdvancedPage = "Advanced";
inline constexpr const char *kProxyPage = "Proxy";
inline constexpr const char *kErrorCaption = "Error";
inline constexpr const char *kHostNotDefined = "The FTP server host name is not defined";
inline constexpr const char *kHostNotValid = "The FTP server host name is not valid";
inline constexpr const char *kProxyHostNotDefined = "The proxy server host name is not defined";
inline constexpr const char *kProxyHostNotValid = "The proxy server host name is not valid";
// A host typed with its port ("127.0.0.1:2121"): where the port goes instead.
inline constexpr const char *kHostWithPort =
    "The FTP server host name is not valid: give the name without a port. The port is set on the "
    "Advanced tab: clear \"Default port\" and enter it in \"Port\".";
inline constexpr const char *kProxyHostWithPort =
    "The proxy server host name is not valid: give the name without a port, and the port in "
    "\"Port\" below it.";
inline constexpr const char *kTimeZoneTitle = "Select FTP Server Time Zone";
// Group boxes.
inline constexpr const char *kServerGroup = "Server";
inline constexpr const char *kAuthorizationGroup = "Authorization";
inline constexpr const char *kConnectionGroup = "Connection";
inline constexpr const char *kFeaturesGroup = "Features";
inline constexpr const char *kFileTimesGroup = "File Times";
inline constexpr const char *kProxyGroup = "Proxy";
// Labels.
inline constexpr const char *kHost = "Host name ftp://";
inline constexpr const char *kRoot = "Root directory";
inline constexpr const char *kEncryption = "Encryption";
inline constexpr const char *kAnonymous = "Anonymous access";
inline constexpr const char *kUser = "User name";
inline constexpr const char *kPassword = "Password";
inline constexpr const char *kConnectionCount = "Server connection count";
inline constexpr const char *kDefaultPort = "Default port";
inline constexpr const char *kPort = "Port";
inline constexpr const char *kTransferMode = "Transfer mode";
inline constexpr const char *kAnswerTimeout = "Answer timeout (sec)";
inline constexpr const char *kReconnectionCount = "Reconnection count";
inline constexpr const char *kReconnectionTimeout = "Reconnection timeout";
inline constexpr const char *kStartEncoding = "Start encoding";
inline constexpr const char *kUtf8 = "Use the UTF8 feature (if supported)";
inline constexpr const char *kClientInfo = "Send information about the FTP-client (if supported)";
inline constexpr const char *kZoneAutoFull = "Time zone autodetecting (always full file time)";
inline constexpr const char *kZoneAutoImperfect =
    "Time zone autodetecting (allow imperfect file time)";
inline constexpr const char *kZoneFixed = "Fixed time zone";
inline constexpr const char *kTimeCorrection = "Time correction";
inline constexpr const char *kCopyFileTimes = "Copy file times (compare to equality)";
inline constexpr const char *kProxyTypeLabel = "Type";
inline constexpr const char *kProxyHost = "Host name";
} // namespace ServerSettingsText

// A host name as typed: trimmed of white space at both ends, and the message that refuses it.
struct HostCheck
{
    std::string host;                 // trimmed; what the edit shows afterwards
    std::optional<std::string> error; // empty: accepted
};

// Characters the edits take.
inline constexpr int kHostMaxLength = 256;
inline constexpr int kPasswordMaxLength = 255;

// The server's host must be given and valid.
HostCheck CheckServerHost(std::string_view typed);
// The proxy's host is checked only for a project's own SOCKS5 proxy; otherwise any text is
// kept (trimmed) as it is.
HostCheck CheckProxyHost(std::string_view typed, ProxyType proxyType);

// The port the dialog shows while "Default port" is checked.
uint32_t DefaultPortOf(Encryption encryption);

// The controls' states that other controls decide.
struct ServerSettingsControlState
{
    bool anonymous = true;
    bool defaultPort = true;
    Encryption encryption = Encryption::Auto;
    TimeZoneDetection timeZoneDetect = TimeZoneDetection::AutoFullTime;
    ProxyType proxyType = ProxyType::ProgramDefault;
};

struct ServerSettingsEnables
{
    bool login = true;      // user name and password
    bool port = false;      // port edit and its up-down
    uint32_t shownPort = 0; // set into the port up-down when it is not enabled; 0: leave it
    bool fixedTimeZone = false;
    bool copyFileTimes = true; // "Copy file times" only with exact times
    bool proxy = false;        // proxy host, port, user and password

    bool operator==(const ServerSettingsEnables &) const = default;
};

ServerSettingsEnables ComputeServerSettingsEnables(const ServerSettingsControlState &state);

} // namespace mirsand
