#pragma once

// A key of the settings store, named by its "\"-joined path, with typed reads that fall back to
// a default and writes that report how they went. Nothing is held open: every operation goes to
// the store, so what another instance wrote is seen at once. Reads and deletions never create
// the key; writes create it and every missing key above it.

#include "engine/settings/SettingsStore.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

class RegistryKey
{
public:
    RegistryKey(std::shared_ptr<SettingsStore> store, std::string subKeyPath);

    // The key name below this one (path + "\" + name, or name when this is the root). Nothing
    // is opened or made.
    RegistryKey SubKey(std::string_view name) const;

    const std::string &SubKeyPath() const { return m_subKeyPath; }
    const std::shared_ptr<SettingsStore> &Store() const { return m_store; }

    // The number when a number is stored under name; otherwise (no key, no value, a value of
    // another type) fallback.
    uint32_t ReadDword(std::string_view name, uint32_t fallback) const;
    // The text when a string is stored under name (an empty string reads as ""); otherwise
    // fallback.
    std::string ReadString(std::string_view name, const std::string &fallback) const;
    // A copy of the key with its values and subkeys as stored now (empty when it is missing):
    // several values read from one snapshot belong together. readStatus (may be null) receives
    // the store's word on reading (SettingsStore::Read).
    SettingsNode Snapshot(SettingsStatus *readStatus = nullptr) const;
    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

    SettingsStatus WriteDword(std::string_view name, uint32_t value) const;
    SettingsStatus WriteString(std::string_view name, std::string_view text) const;
    SettingsStatus WriteValue(std::string_view name, SettingsValue value) const;
    // NotFound (and nothing stored) when the key or the value is missing.
    SettingsStatus DeleteValue(std::string_view name) const;
    // Deletes the subkey name when it has no subkeys of its own (HasSubKeys otherwise).
    SettingsStatus DeleteSubKey(std::string_view name) const;
    // Deletes the subkey name and everything below it, depth first, as one change. NotFound
    // (nothing changed) when the subkey is missing.
    SettingsStatus DeleteTree(std::string_view name) const;

    // Several changes to this key stored as one: change gets the key (made when missing).
    SettingsStatus Modify(const std::function<SettingsStatus(SettingsNode &key)> &change) const;

private:
    std::shared_ptr<SettingsStore> m_store;
    std::string m_subKeyPath;
};

inline constexpr std::string_view kProgramKeyPath = "Software\\Corvame\\Mirsand\\setup1";

// The programs' settings file (FileSettingsStore in DefaultSettingsFolder()), made on first use.
std::shared_ptr<SettingsStore> ProgramSettingsStore();
// The key "Software\Corvame\Mirsand\setup1" of ProgramSettingsStore(), made on first use and
// kept to the end of the process.
const RegistryKey &ProgramRegistryKey();

} // namespace mirsand
