#pragma once

// Program-wide settings: how dates and times are shown, and the transfer mode and proxy that a
// project saying "default" takes. They live in the settings store under ProgramRegistryKey();
// the windowed program writes them, both programs read them at start.

#include "engine/settings/RegistryKey.h"
#include "ftp/ConnectionChoices.h"
#include "ftp/net/ProxySettings.h"

#include <cstdint>
#include <string>

namespace mirsand {

struct ProgramSettings
{
    uint32_t dateFormat = 0;   // id of a DateFormats row
    uint32_t timeFormat = 0;   // id of a TimeFormats row
    DataConnectionMode transferMode = DataConnectionMode::Passive;
    ProxyKind proxyType = ProxyKind::Direct;
    std::string proxyHostName; // passes IsValidHostName
    uint32_t proxyPort = 1080; // 1..65535
    std::string proxyUserName;
    std::string proxyPassword; // clear in memory, scrambled in the store

    bool operator==(const ProgramSettings &) const = default;
};

// The process-wide record: the defaults until LoadProgramSettings runs. A copy, safe to take
// from any thread.
ProgramSettings CurrentProgramSettings();

// Fills the process-wide record from the store (the defaults where a value is missing, of the
// wrong type or out of range; an invalid host name reads as empty and a password that does not
// unscramble as empty). Also takes the password scrambling constants from the store when it
// names them ("PasswordSeedOffset", "PasswordTapMask"). Never writes. Returns the store's word
// on reading: a damaged store is read as far as it can be, and the caller tells the user.
SettingsStatus LoadProgramSettings();
SettingsStatus LoadProgramSettings(const RegistryKey &key);

// Stores settings as one change and, once the store has them, makes them the process-wide
// record. The direct proxy removes the four proxy values. When storing fails the record in
// memory stays as it was; the status says why.
SettingsStatus SaveProgramSettings(const ProgramSettings &settings);
SettingsStatus SaveProgramSettings(const ProgramSettings &settings, const RegistryKey &key);

} // namespace mirsand
