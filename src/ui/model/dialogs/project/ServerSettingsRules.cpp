/*
 * Holds the server dialog's fixed choice tables, host-name checks, default port and enable rules,
 * all as pure functions of their inputs. Both host checks share one routine that trims first, then
 * tests for emptiness, a trailing ":port" and finally general validity, each with its own message.
 * The enable rules read only a snapshot of the controls, so the dialog can recompute them after
 * any change.
 */
#include "ui/model/dialogs/project/ServerSettingsRules.h"

#include "base/TextHelpers.h"
#include "engine/common/KeywordTables.h"

#include <array>
#include <string>
#include <vector>

namespace mirsand {

namespace {

// Each value is the enum cast to uint32_t; the dialog casts a selected row's value back to the
// enum.
constexpr std::array<ChoiceRow, 4> kEncryptionChoices{{
    {static_cast<uint32_t>(Encryption::Auto), "Auto (Explicit FTPS or Plain FTP)"},
    {static_cast<uint32_t>(Encryption::Explicit), "Explicit FTPS"},
    {static_cast<uint32_t>(Encryption::Implicit), "Implicit FTPS"},
    {static_cast<uint32_t>(Encryption::Plain), "Plain FTP (Unsecure)"},
}};

constexpr std::array<ChoiceRow, 3> kTransferModeChoices{{
    {static_cast<uint32_t>(TransferMode::ProgramDefault), "Default - Program Settings"},
    {static_cast<uint32_t>(TransferMode::Active), "Active"},
    {static_cast<uint32_t>(TransferMode::Passive), "Passive"},
}};

constexpr std::array<ChoiceRow, 3> kProxyTypeChoices{{
    {static_cast<uint32_t>(ProxyType::ProgramDefault), "Default - Program Settings"},
    {static_cast<uint32_t>(ProxyType::Direct), "Direct Internet Access"},
    {static_cast<uint32_t>(ProxyType::Socks5), "Socks5"},
}};

// The standard FTP control port; used for every encryption choice except implicit TLS.
constexpr uint32_t kPlainPort = 21;
// The standard port for implicit FTPS.
constexpr uint32_t kImplicitTlsPort = 990;

// "name:2121": a valid name followed by a colon and a port number.
bool IsHostWithPort(std::string_view host)
{
    // The last colon is taken, and a leading colon (":2121") has no name before it, so it is not
    // this case.
    const size_t colon = host.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // One to five digits only; "name:" and "name:123456" do not count, and the digits' value is
    // not compared with any port range.
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // The part before the colon must itself pass the name check. Otherwise the text is reported as
    // simply not valid.
    return IsValidHostName(std::string(host.substr(0, colon)));
}

HostCheck CheckHost(std::string_view typed, const char *notDefined, const char *notValid,
                    const char *withPort)
{
    // The port test precedes the validity test in this if-else chain, so a host that fails both
    // gets the port message, which says where the port goes.
    HostCheck check{TrimWString(typed), std::nullopt};
    if (check.host.empty())
        check.error = notDefined;
    else if (IsHostWithPort(check.host))
        check.error = withPort;
    else if (!IsValidHostName(check.host))
        check.error = notValid;
    return check;
}

} // namespace

std::span<const ChoiceRow> EncryptionChoices()
{
    return kEncryptionChoices;
}

std::span<const ChoiceRow> TransferModeChoices()
{
    return kTransferModeChoices;
}

std::span<const ChoiceRow> ProxyTypeChoices()
{
    return kProxyTypeChoices;
}

// Built once on the first call and kept for the program's life, so the returned span and its text
// pointers stay valid after return.
std::span<const ChoiceRow> StartEncodingChoices()
{
    // The labels are string_views into the static table; they end in NUL as literals do.
    static const std::vector<ChoiceRow> rows = [] {
        std::vector<ChoiceRow> made;
        for (const EncodingOption &option : EncodingOptions)
            made.push_back({static_cast<uint32_t>(option.id), option.label.data()});
        return made;
    }();
    return rows;
}

HostCheck CheckServerHost(std::string_view typed)
{
    return CheckHost(typed, ServerSettingsText::kHostNotDefined, ServerSettingsText::kHostNotValid,
                     ServerSettingsText::kHostWithPort);
}

HostCheck CheckProxyHost(std::string_view typed, ProxyType proxyType)
{
    // Default and direct proxy types skip every check; the text is only trimmed.
    if (proxyType != ProxyType::Socks5)
        return HostCheck{TrimWString(typed), std::nullopt};
    return CheckHost(typed, ServerSettingsText::kProxyHostNotDefined,
                     ServerSettingsText::kProxyHostNotValid,
                     ServerSettingsText::kProxyHostWithPort);
}

uint32_t DefaultPortOf(Encryption encryption)
{
    // Auto, Explicit and Plain all give 21; only Implicit gives 990.
    return encryption == Encryption::Implicit ? kImplicitTlsPort : kPlainPort;
}

// Example: anonymous, default port checked, Implicit encryption, Fixed zone and Socks5 give login
// false, port false, shownPort 990, fixedTimeZone true, copyFileTimes false and proxy true.
ServerSettingsEnables ComputeServerSettingsEnables(const ServerSettingsControlState &state)
{
    ServerSettingsEnables enables;
    enables.login = !state.anonymous;
    enables.port = !state.defaultPort;
    // 0 while the port edit is enabled, so a port the user typed is not overwritten.
    enables.shownPort = state.defaultPort ? DefaultPortOf(state.encryption) : 0;
    enables.fixedTimeZone = state.timeZoneDetect == TimeZoneDetection::Fixed;
    enables.copyFileTimes = state.timeZoneDetect == TimeZoneDetection::AutoFullTime;
    enables.proxy = state.proxyType == ProxyType::Socks5;
    return enables;
}

} // namespace mirsand
