#pragma once

// The program's settings store: a small hierarchical store of keys and typed values, shared by
// the console and the windowed program. Keys are addressed by "\"-joined paths; key and value names compare
// without regard to case (simple Unicode case folding) but keep the case they were first
// written with; values are typed. A string or a 32-bit number is what the program reads and
// writes; a value of any other type is kept as it is and reads as "wrong type" (the default).
// A key that still has subkeys cannot be deleted, so deleting a tree really recurses.
//
// SettingsStore is the storage behind it: MemorySettingsStore for tests, FileSettingsStore
// (FileSettingsStore.h) for the programs. RegistryKey (RegistryKey.h) is what callers use.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

// Value types, numbered as the registry numbers them so a value of a type we do not use keeps
// its number.
inline constexpr uint32_t kSettingsString = 1;       // REG_SZ
inline constexpr uint32_t kSettingsExpandString = 2; // REG_EXPAND_SZ: kept, never read
inline constexpr uint32_t kSettingsBinary = 3;       // REG_BINARY: kept, never read
inline constexpr uint32_t kSettingsDword = 4;        // REG_DWORD

struct SettingsValue
{
    uint32_t type = kSettingsString;
    std::string bytes;   // the text of a string, the raw data of other types; unused for a number
    uint32_t number = 0; // the value of a kSettingsDword

    static SettingsValue String(std::string text) { return {kSettingsString, std::move(text), 0}; }
    static SettingsValue Dword(uint32_t value) { return {kSettingsDword, {}, value}; }

    bool operator==(const SettingsValue &) const = default;
};

enum class SettingsError
{
    None,
    NotFound,    // the key or value is not there
    HasSubKeys,  // a key with subkeys cannot be deleted on its own
    InvalidName, // an empty key name, or one holding "\"
    Unreadable,  // the stored settings cannot be read, so they are not overwritten
    WriteFailed, // the new settings could not be stored
};

struct SettingsStatus
{
    SettingsError error = SettingsError::None;
    std::string message; // for the user; empty when error is None

    bool ok() const { return error == SettingsError::None; }
    explicit operator bool() const { return ok(); }
};

// One key: its values and its subkeys.
class SettingsNode
{
public:
    SettingsNode() = default;
    SettingsNode(const SettingsNode &other);
    SettingsNode &operator=(const SettingsNode &other);
    SettingsNode(SettingsNode &&) = default;
    SettingsNode &operator=(SettingsNode &&) = default;
    ~SettingsNode();

    // The number stored under name when it is a kSettingsDword; otherwise (missing, other type)
    // fallback.
    uint32_t ReadDword(std::string_view name, uint32_t fallback) const;
    // The text stored under name when it is a kSettingsString; otherwise fallback.
    std::string ReadString(std::string_view name, const std::string &fallback) const;

    const SettingsValue *FindValue(std::string_view name) const;
    // Stores or replaces a value; a replaced value keeps the case its name was first written in.
    void SetValue(std::string_view name, SettingsValue value);
    bool DeleteValue(std::string_view name);
    std::vector<std::string> ValueNames() const;

    const SettingsNode *FindKey(std::string_view name) const;
    SettingsNode *FindKey(std::string_view name);
    // The subkey name, made when missing. The name must be usable (IsValidKeyName).
    SettingsNode &CreateKey(std::string_view name);
    // Deletes an empty-of-subkeys subkey with its values.
    SettingsStatus DeleteKey(std::string_view name);
    std::vector<std::string> SubKeyNames() const;

    // The key at a "\"-joined path below this one ("" is this key); nullptr when missing.
    const SettingsNode *FindPath(std::string_view path) const;
    SettingsNode *FindPath(std::string_view path);
    // The key at path, made with every missing key on the way; nullptr for a path with an
    // unusable part.
    SettingsNode *CreatePath(std::string_view path);

    bool Empty() const { return m_values.empty() && m_keys.empty(); }
    bool operator==(const SettingsNode &other) const;

private:
    struct NamedValue
    {
        std::string name;
        SettingsValue value;
    };
    struct NamedKey
    {
        std::string name;
        std::unique_ptr<SettingsNode> node;
    };
    std::map<std::string, NamedValue> m_values; // by folded name
    std::map<std::string, NamedKey> m_keys;     // by folded name
};

// A key name must be non-empty and hold no "\" (the path separator).
bool IsValidKeyName(std::string_view name);

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // Calls read with the whole tree as it is stored now; an empty tree when nothing is stored.
    // Never creates anything. Unreadable when settings are stored but could not be read whole
    // (read still sees what could be), with a message for the user that names the store.
    virtual SettingsStatus
    Read(const std::function<void(const SettingsNode &root)> &read) const = 0;

    // Calls change on the current tree and stores the result as one step: either all of the
    // change is stored or none of it. When change returns a failure, nothing is stored and that
    // failure is returned; otherwise the result of storing. change may be called more than once
    // (each time on a fresh tree), so it must not consume what it captures.
    virtual SettingsStatus
    Modify(const std::function<SettingsStatus(SettingsNode &root)> &change) = 0;
};

// A store that lives as long as the object; for tests. SetFailWrites makes every Modify fail
// with WriteFailed (and change nothing), to try callers' failure paths.
class MemorySettingsStore final : public SettingsStore
{
public:
    SettingsStatus Read(const std::function<void(const SettingsNode &root)> &read) const override;
    SettingsStatus Modify(const std::function<SettingsStatus(SettingsNode &root)> &change) override;

    void SetFailWrites(bool fail);

private:
    mutable std::mutex m_mutex;
    SettingsNode m_root;
    bool m_failWrites = false;
};

} // namespace mirsand
