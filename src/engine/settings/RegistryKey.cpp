/*
 * RegistryKey names a key in a shared SettingsStore by its backslash-joined path and turns each
 * call into one Read or Modify of the whole store. Reads work on a freshly loaded tree and fall
 * back to the caller's default when the key is missing. Writes create the key path with
 * CreatePath, while deletions only look it up with FindPath and report NotFound.
 * ProgramSettingsStore and ProgramRegistryKey build one file store and one key for the whole
 * process on first use.
 */
#include "engine/settings/RegistryKey.h"

#include "engine/settings/FileSettingsStore.h"

namespace mirsand {
namespace {

SettingsStatus InvalidPath(const std::string &path)
{
    return {SettingsError::InvalidName, "\"" + path + "\" is not a usable settings key name"};
}

SettingsStatus MissingKey(std::string_view name)
{
    return {SettingsError::NotFound,
            "The settings key \"" + std::string(name) + "\" does not exist"};
}

// Deletes every subkey of node, last first, then node's own entry in parent.
SettingsStatus DeleteRecursively(SettingsNode &parent, std::string_view name)
{
    // A missing name gives NotFound, and a failed change makes the whole Modify store nothing.
    SettingsNode *node = parent.FindKey(name);
    if (!node)
        return MissingKey(name);
    // The names are copied before the loop because each deletion changes the node's own list of
    // subkeys.
    const std::vector<std::string> children = node->SubKeyNames();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (SettingsStatus status = DeleteRecursively(*node, *child); !status)
            return status;
    }
    return parent.DeleteKey(name);
}

} // namespace

RegistryKey::RegistryKey(std::shared_ptr<SettingsStore> store, std::string subKeyPath)
    : m_store(std::move(store))
    , m_subKeyPath(std::move(subKeyPath))
{}

RegistryKey RegistryKey::SubKey(std::string_view name) const
{
    // An empty path gives the name alone, so the root's child "A" is "A" and its child "B" is
    // "A\B".
    return RegistryKey(m_store, m_subKeyPath.empty() ? std::string(name)
                                                     : m_subKeyPath + "\\" + std::string(name));
}

// A missing key gives an empty node, and the read status is handed back only when readStatus is
// not null.
SettingsNode RegistryKey::Snapshot(SettingsStatus *readStatus) const
{
    SettingsNode copy;
    SettingsStatus status = m_store->Read([&](const SettingsNode &root) {
        if (const SettingsNode *key = root.FindPath(m_subKeyPath))
            copy = *key;
    });
    if (readStatus)
        *readStatus = std::move(status);
    return copy;
}

uint32_t RegistryKey::ReadDword(std::string_view name, uint32_t fallback) const
{
    uint32_t value = fallback;
    // Each call reads the store afresh and drops the status, so two calls can see two different
    // files; LoadProgramSettings uses Snapshot for that reason.
    m_store->Read([&](const SettingsNode &root) {
        if (const SettingsNode *key = root.FindPath(m_subKeyPath))
            value = key->ReadDword(name, fallback);
    });
    return value;
}

std::string RegistryKey::ReadString(std::string_view name, const std::string &fallback) const
{
    std::string value = fallback;
    m_store->Read([&](const SettingsNode &root) {
        if (const SettingsNode *key = root.FindPath(m_subKeyPath))
            value = key->ReadString(name, fallback);
    });
    return value;
}

std::vector<std::string> RegistryKey::SubKeyNames() const
{
    return Snapshot().SubKeyNames();
}

std::vector<std::string> RegistryKey::ValueNames() const
{
    return Snapshot().ValueNames();
}

SettingsStatus
RegistryKey::Modify(const std::function<SettingsStatus(SettingsNode &key)> &change) const
{
    return m_store->Modify([&](SettingsNode &root) {
        SettingsNode *key = root.CreatePath(m_subKeyPath);
        // A path that CreatePath cannot make gives InvalidName, and nothing is written.
        return key ? change(*key) : InvalidPath(m_subKeyPath);
    });
}

SettingsStatus RegistryKey::WriteDword(std::string_view name, uint32_t value) const
{
    return WriteValue(name, SettingsValue::Dword(value));
}

SettingsStatus RegistryKey::WriteString(std::string_view name, std::string_view text) const
{
    return WriteValue(name, SettingsValue::String(std::string(text)));
}

SettingsStatus RegistryKey::WriteValue(std::string_view name, SettingsValue value) const
{
    // Goes through Modify, so the key is created when missing; the lambda sets the value on every
    // run.
    return Modify([&](SettingsNode &key) {
        key.SetValue(name, value);
        return SettingsStatus{};
    });
}

// The deletions look the key up without making it: a change that fails stores nothing, so a
// missing key stays missing.
SettingsStatus RegistryKey::DeleteValue(std::string_view name) const
{
    return m_store->Modify([&](SettingsNode &root) -> SettingsStatus {
        SettingsNode *key = root.FindPath(m_subKeyPath);
        // An absent key and an absent value both give NotFound, and since the change fails,
        // nothing is stored.
        if (!key || !key->DeleteValue(name))
            return {SettingsError::NotFound,
                    "The settings value \"" + std::string(name) + "\" does not exist"};
        return {};
    });
}

SettingsStatus RegistryKey::DeleteSubKey(std::string_view name) const
{
    return m_store->Modify([&](SettingsNode &root) -> SettingsStatus {
        SettingsNode *key = root.FindPath(m_subKeyPath);
        // The status DeleteKey returns becomes the status of the whole change.
        return key ? key->DeleteKey(name) : MissingKey(name);
    });
}

SettingsStatus RegistryKey::DeleteTree(std::string_view name) const
{
    return m_store->Modify([&](SettingsNode &root) -> SettingsStatus {
        SettingsNode *key = root.FindPath(m_subKeyPath);
        return key ? DeleteRecursively(*key, name) : MissingKey(name);
    });
}

std::shared_ptr<SettingsStore> ProgramSettingsStore()
{
    // A function-local static is initialized once even across threads, so the folder is chosen
    // from the environment at the first call and kept for the life of the process.
    static const std::shared_ptr<SettingsStore> store =
        std::make_shared<FileSettingsStore>(DefaultSettingsFolder());
    return store;
}

const RegistryKey &ProgramRegistryKey()
{
    // Shares the store above, so every use of this key goes through the same FileSettingsStore.
    static const RegistryKey key(ProgramSettingsStore(), std::string(kProgramKeyPath));
    return key;
}

} // namespace mirsand
