/*
 * Holds one process-wide ProgramSettings record behind a mutex and moves it to and from the store.
 * LoadProgramSettings takes a single snapshot of the key, sets the password scrambling constants
 * from it, then builds the record with defaults for anything missing or invalid.
 * SaveProgramSettings writes every value in one Modify call and updates the record only after the
 * store accepts it.
 */
#include "engine/settings/ProgramSettings.h"

#include "engine/common/KeywordTables.h"
#include "engine/common/PasswordScrambling.h"
#include "engine/project/Project.h"

#include <mutex>

namespace mirsand {
namespace {

// Guards g_settings; every read and write copies the whole record while holding it.
std::mutex g_mutex;
ProgramSettings g_settings;

void SetCurrent(const ProgramSettings &settings)
{
    std::lock_guard lock(g_mutex);
    g_settings = settings;
}

} // namespace

ProgramSettings CurrentProgramSettings()
{
    std::lock_guard lock(g_mutex);
    return g_settings;
}

SettingsStatus LoadProgramSettings()
{
    return LoadProgramSettings(ProgramRegistryKey());
}

SettingsStatus LoadProgramSettings(const RegistryKey &key)
{
    // One snapshot, so values another instance saves meanwhile are not mixed with older ones.
    SettingsStatus status;
    const SettingsNode stored = key.Snapshot(&status);

    // Set before the password is unscrambled below, so the stored constants are the ones used to
    // decode it.
    SetScrambleConstants(
        {stored.ReadDword("PasswordSeedOffset", kDefaultScrambleConstants.seedOffset),
         stored.ReadDword("PasswordTapMask", kDefaultScrambleConstants.tapMask)});

    ProgramSettings settings;
    settings.dateFormat = DateFormatFromName(stored.ReadString("DateFormat", ""), 0).id;
    settings.timeFormat = TimeFormatFromName(stored.ReadString("TimeFormat", ""), 0).id;
    settings.transferMode = RegistryTransferModeFromName(stored.ReadString("Mode", ""));
    settings.proxyType = RegistryProxyTypeFromName(stored.ReadString("ProxyType", ""));
    // An invalid stored host name leaves the default, an empty name.
    if (std::string host = stored.ReadString("ProxyHostName", ""); IsValidHostName(host))
        settings.proxyHostName = std::move(host);
    // The default port is the fallback, and a stored value outside 1..kMaxPort, such as 0, keeps
    // that default too.
    if (const uint32_t port = stored.ReadDword("ProxyPort", settings.proxyPort);
        port >= 1 && port <= kMaxPort)
        settings.proxyPort = port;
    settings.proxyUserName = stored.ReadString("ProxyUserName", "");
    settings.proxyPassword = UnscramblePassword(stored.ReadString("ProxyPassword", ""));
    // The record is replaced even when the read status is a failure, using whatever the damaged
    // store yielded.
    SetCurrent(settings);
    return status;
}

SettingsStatus SaveProgramSettings(const ProgramSettings &settings)
{
    return SaveProgramSettings(settings, ProgramRegistryKey());
}

SettingsStatus SaveProgramSettings(const ProgramSettings &settings, const RegistryKey &key)
{
    // The change always reports success, so any failure comes from the store itself, and it sets
    // the same values however often the store runs it.
    const SettingsStatus status = key.Modify([&](SettingsNode &node) {
        node.SetValue("DateFormat",
                      SettingsValue::String(std::string(DateFormatById(settings.dateFormat).key)));
        node.SetValue("TimeFormat",
                      SettingsValue::String(std::string(TimeFormatById(settings.timeFormat).key)));
        node.SetValue("Mode", SettingsValue::String(
                                  std::string(RegistryTransferModeName(settings.transferMode))));
        node.SetValue("ProxyType", SettingsValue::String(
                                       std::string(RegistryProxyTypeName(settings.proxyType))));
        // Deleting an absent value does no harm here; the result of DeleteValue is not checked.
        if (settings.proxyType == ProxyKind::Direct) {
            for (const char *name :
                 {"ProxyPort", "ProxyHostName", "ProxyUserName", "ProxyPassword"})
                node.DeleteValue(name);
        } else {
            node.SetValue("ProxyPort", SettingsValue::Dword(settings.proxyPort));
            node.SetValue("ProxyHostName", SettingsValue::String(settings.proxyHostName));
            node.SetValue("ProxyUserName", SettingsValue::String(settings.proxyUserName));
            node.SetValue("ProxyPassword",
                          SettingsValue::String(ScramblePassword(settings.proxyPassword)));
        }
        return SettingsStatus{};
    });
    // A refused store leaves the running program on the values it had: what it runs on is
    // always what the next start reads.
    if (status)
        SetCurrent(settings);
    return status;
}

} // namespace mirsand
