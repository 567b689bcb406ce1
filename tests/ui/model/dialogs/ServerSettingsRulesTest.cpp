// The server settings dialog's display-free rules: its fixed lists, the host checks, the port
// shown for the default port and which controls the others enable.

#include "ui/model/dialogs/project/ServerSettingsRules.h"

#include "engine/common/KeywordTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirsand {
namespace {

std::vector<std::pair<uint32_t, std::string>> Rows(std::span<const ChoiceRow> rows)
{
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const ChoiceRow &row : rows)
        out.emplace_back(row.value, row.text);
    return out;
}

TEST(ServerSettingsRules, FixedListsInDisplayOrder)
{
    using Rows_ = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(Rows(EncryptionChoices()), (Rows_{{0, "Auto (Explicit FTPS or Plain FTP)"},
                                                {2, "Explicit FTPS"},
                                                {3, "Implicit FTPS"},
                                                {1, "Plain FTP (Unsecure)"}}));
    EXPECT_EQ(Rows(TransferModeChoices()),
              (Rows_{{0, "Default - Program Settings"}, {1, "Active"}, {2, "Passive"}}));
    EXPECT_EQ(
        Rows(ProxyTypeChoices()),
        (Rows_{{0, "Default - Program Settings"}, {1, "Direct Internet Access"}, {2, "Socks5"}}));
    ASSERT_EQ(StartEncodingChoices().size(), EncodingOptions.size());
    for (size_t i = 0; i < EncodingOptions.size(); ++i) {
        EXPECT_EQ(StartEncodingChoices()[i].value, static_cast<uint32_t>(EncodingOptions[i].id));
        EXPECT_EQ(std::string(StartEncodingChoices()[i].text), EncodingOptions[i].label);
    }
}

TEST(ServerSettingsRules, HostChecks)
{
    struct Case
    {
        const char *typed;
        bool proxy;
        ProxyType proxyType;
        const char *host;
        const char *error; // nullptr: accepted
    };
    const Case cases[] = {
        {"ftp.example.com", false, ProxyType::ProgramDefault, "ftp.example.com", nullptr},
        {"  127.0.0.1\t", false, ProxyType::ProgramDefault, "127.0.0.1", nullptr},
        {"", false, ProxyType::ProgramDefault, "", "The FTP server host name is not defined"},
        {"   ", false, ProxyType::ProgramDefault, "", "The FTP server host name is not defined"},
        {"ftp example.com", false, ProxyType::ProgramDefault, "ftp example.com",
         "The FTP server host name is not valid"},
        {"ftp_host", false, ProxyType::ProgramDefault, "ftp_host",
         "The FTP server host name is not valid"},
        {"host\r\nUSER x", false, ProxyType::ProgramDefault, "host\r\nUSER x",
         "The FTP server host name is not valid"},
        // A port typed after the name: where the port goes.
        {"127.0.0.1:36357", false, ProxyType::ProgramDefault, "127.0.0.1:36357",
         "The FTP server host name is not valid: give the name without a port. The port is set "
         "on the Advanced tab: clear \"Default port\" and enter it in \"Port\"."},
        {" ftp.example.com:21 ", false, ProxyType::ProgramDefault, "ftp.example.com:21",
         "The FTP server host name is not valid: give the name without a port. The port is set "
         "on the Advanced tab: clear \"Default port\" and enter it in \"Port\"."},
        // Not a name and a port: the plain refusal.
        {"ftp.example.com:", false, ProxyType::ProgramDefault,
         "ftp.example.com:", "The FTP server host name is not valid"},
        {"ftp.example.com:ftp", false, ProxyType::ProgramDefault, "ftp.example.com:ftp",
         "The FTP server host name is not valid"},
        {"ftp://ftp.example.com", false, ProxyType::ProgramDefault, "ftp://ftp.example.com",
         "The FTP server host name is not valid"},
        {"::1", false, ProxyType::ProgramDefault, "::1", "The FTP server host name is not valid"},
        {"proxy.lan:1080", true, ProxyType::Socks5, "proxy.lan:1080",
         "The proxy server host name is not valid: give the name without a port, and the port "
         "in \"Port\" below it."},
        {"", true, ProxyType::Socks5, "", "The proxy server host name is not defined"},
        {" proxy .lan", true, ProxyType::Socks5, "proxy .lan",
         "The proxy server host name is not valid"},
        {" proxy.lan ", true, ProxyType::Socks5, "proxy.lan", nullptr},
        // Not the project's own proxy: not checked, only trimmed.
        {"", true, ProxyType::ProgramDefault, "", nullptr},
        {" proxy lan ", true, ProxyType::Direct, "proxy lan", nullptr},
    };
    for (const Case &c : cases) {
        const HostCheck check =
            c.proxy ? CheckProxyHost(c.typed, c.proxyType) : CheckServerHost(c.typed);
        EXPECT_EQ(check.host, c.host) << c.typed;
        if (c.error) {
            EXPECT_EQ(check.error.value_or("(accepted)"), c.error) << c.typed;
        } else {
            EXPECT_FALSE(check.error.has_value()) << c.typed << ": " << *check.error;
        }
    }
}

TEST(ServerSettingsRules, DefaultPortByEncryption)
{
    EXPECT_EQ(DefaultPortOf(Encryption::Implicit), 990u);
    for (Encryption other : {Encryption::Auto, Encryption::Plain, Encryption::Explicit})
        EXPECT_EQ(DefaultPortOf(other), 21u);
}

TEST(ServerSettingsRules, Enables)
{
    struct Case
    {
        const char *what;
        ServerSettingsControlState state;
        ServerSettingsEnables enables;
    };
    using TZ = TimeZoneDetection;
    const Case cases[] = {
        {"defaults", {}, {.login = false, .port = false, .shownPort = 21, .copyFileTimes = true}},
        {"user login",
         {.anonymous = false},
         {.login = true, .port = false, .shownPort = 21, .copyFileTimes = true}},
        {"implicit on the default port",
         {.encryption = Encryption::Implicit},
         {.login = false, .port = false, .shownPort = 990, .copyFileTimes = true}},
        {"own port",
         {.defaultPort = false, .encryption = Encryption::Implicit},
         {.login = false, .port = true, .shownPort = 0, .copyFileTimes = true}},
        {"imperfect times",
         {.timeZoneDetect = TZ::AutoImperfectTime},
         {.login = false, .shownPort = 21, .copyFileTimes = false}},
        {"fixed zone",
         {.timeZoneDetect = TZ::Fixed},
         {.login = false, .shownPort = 21, .fixedTimeZone = true, .copyFileTimes = false}},
        {"own SOCKS5 proxy",
         {.proxyType = ProxyType::Socks5},
         {.login = false, .shownPort = 21, .copyFileTimes = true, .proxy = true}},
        {"direct",
         {.proxyType = ProxyType::Direct},
         {.login = false, .shownPort = 21, .copyFileTimes = true, .proxy = false}},
    };
    for (const Case &c : cases) {
        const ServerSettingsEnables got = ComputeServerSettingsEnables(c.state);
        EXPECT_EQ(got.login, c.enables.login) << c.what;
        EXPECT_EQ(got.port, c.enables.port) << c.what;
        EXPECT_EQ(got.shownPort, c.enables.shownPort) << c.what;
        EXPECT_EQ(got.fixedTimeZone, c.enables.fixedTimeZone) << c.what;
        EXPECT_EQ(got.copyFileTimes, c.enables.copyFileTimes) << c.what;
        EXPECT_EQ(got.proxy, c.enables.proxy) << c.what;
    }
}

} // namespace
} // namespace mirsand
