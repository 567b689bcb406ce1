/*
 * Implements the key tree and the in-memory store. Each SettingsNode keeps its values and subkeys
 * in maps keyed by the folded name, and each entry also holds the name as first written, so
 * look-ups ignore case while listings show the original case. Paths are split on "\" and walked
 * one name at a time through FindKey or CreateKey. MemorySettingsStore changes a copy of its root
 * under its mutex and puts it in place only when both the change and the write succeed, so a
 * failed Modify leaves the stored tree as it was.
 */
#include "engine/settings/SettingsStore.h"

#include "engine/common/CaseFolding.h"

#include <utility>

namespace mirsand {
namespace {

// The names as they were first written, in folded-name order.
template<class Map>
std::vector<std::string> NamesOf(const Map &map)
{
    std::vector<std::string> names;
    for (const auto &entry : map)
        names.push_back(entry.second.name);
    return names;
}

} // namespace

// Subkeys are held by unique_ptr, so a member-wise copy is not possible; each subkey is copied
// deeply through this same constructor, which recurses down the whole tree.
SettingsNode::SettingsNode(const SettingsNode &other)
    : m_values(other.m_values)
{
    for (const auto &[folded, key] : other.m_keys)
        m_keys.emplace(folded, NamedKey{key.name, std::make_unique<SettingsNode>(*key.node)});
}

// The copy is built before *this is touched, so an exception while copying leaves this node
// unchanged; the self check avoids copying a tree onto itself.
SettingsNode &SettingsNode::operator=(const SettingsNode &other)
{
    if (this != &other) {
        SettingsNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SettingsNode::~SettingsNode() = default;

uint32_t SettingsNode::ReadDword(std::string_view name, uint32_t fallback) const
{
    const SettingsValue *value = FindValue(name);
    // A value of another type gives fallback rather than a conversion: a kSettingsString "5" read
    // with ReadDword returns fallback, not 5.
    return value && value->type == kSettingsDword ? value->number : fallback;
}

std::string SettingsNode::ReadString(std::string_view name, const std::string &fallback) const
{
    const SettingsValue *value = FindValue(name);
    return value && value->type == kSettingsString ? value->bytes : fallback;
}

const SettingsValue *SettingsNode::FindValue(std::string_view name) const
{
    const auto found = m_values.find(FoldText(name));
    return found == m_values.end() ? nullptr : &found->second.value;
}

void SettingsNode::SetValue(std::string_view name, SettingsValue value)
{
    // try_emplace builds the entry only when the folded name is new, so writing "Port" after
    // "port" keeps the name "port" and replaces only the value.
    auto [entry, inserted] =
        m_values.try_emplace(FoldText(name), NamedValue{std::string(name), {}});
    entry->second.value = std::move(value);
}

bool SettingsNode::DeleteValue(std::string_view name)
{
    return m_values.erase(FoldText(name)) > 0;
}

std::vector<std::string> SettingsNode::ValueNames() const
{
    return NamesOf(m_values);
}

const SettingsNode *SettingsNode::FindKey(std::string_view name) const
{
    const auto found = m_keys.find(FoldText(name));
    return found == m_keys.end() ? nullptr : found->second.node.get();
}

SettingsNode *SettingsNode::FindKey(std::string_view name)
{
    return const_cast<SettingsNode *>(std::as_const(*this).FindKey(name));
}

SettingsNode &SettingsNode::CreateKey(std::string_view name)
{
    // An existing subkey is returned with its contents untouched; the null check is for a freshly
    // inserted entry, whose node starts as nullptr. The name is not checked here; CreatePath
    // checks it.
    auto [entry, inserted] =
        m_keys.try_emplace(FoldText(name), NamedKey{std::string(name), nullptr});
    if (!entry->second.node)
        entry->second.node = std::make_unique<SettingsNode>();
    return *entry->second.node;
}

SettingsStatus SettingsNode::DeleteKey(std::string_view name)
{
    const auto found = m_keys.find(FoldText(name));
    if (found == m_keys.end())
        return {SettingsError::NotFound,
                "The settings key \"" + std::string(name) + "\" does not exist"};
    // Only direct subkeys block the deletion; the subkey's values do not, and they are erased with
    // it.
    if (!found->second.node->m_keys.empty())
        return {SettingsError::HasSubKeys,
                "The settings key \"" + std::string(name) + "\" still has subkeys"};
    m_keys.erase(found);
    return {};
}

std::vector<std::string> SettingsNode::SubKeyNames() const
{
    return NamesOf(m_keys);
}

const SettingsNode *SettingsNode::FindPath(std::string_view path) const
{
    const SettingsNode *node = this;
    // Each round takes one name up to the next "\": "A\B" finds A, then B inside it. A missing
    // name makes node null and ends the walk. A trailing "\" leaves an empty rest and ends the
    // loop, so "A\" finds A.
    while (node && !path.empty()) {
        const size_t separator = path.find('\\');
        node = node->FindKey(path.substr(0, separator));
        path =
            separator == std::string_view::npos ? std::string_view() : path.substr(separator + 1);
    }
    return node;
}

SettingsNode *SettingsNode::FindPath(std::string_view path)
{
    return const_cast<SettingsNode *>(std::as_const(*this).FindPath(path));
}

SettingsNode *SettingsNode::CreatePath(std::string_view path)
{
    SettingsNode *node = this;
    // Keys are made as the walk goes, so when a later part is unusable, nullptr is returned but
    // the keys already made stay in this tree. An empty path skips the loop and returns this node.
    while (!path.empty()) {
        const size_t separator = path.find('\\');
        const std::string_view name = path.substr(0, separator);
        if (!IsValidKeyName(name))
            return nullptr;
        node = &node->CreateKey(name);
        if (separator == std::string_view::npos)
            break;
        path = path.substr(separator + 1);
        // Without this check, the loop condition would end quietly on the empty rest and return
        // the last key made.
        if (path.empty())
            return nullptr; // a trailing "\" leaves an empty name
    }
    return node;
}

bool SettingsNode::operator==(const SettingsNode &other) const
{
    // Because the sizes are equal, finding every entry of this node in other proves both hold the
    // same folded names. Names must also match in case, so trees that differ only in "Port" versus
    // "port" are unequal.
    if (m_keys.size() != other.m_keys.size() || m_values.size() != other.m_values.size())
        return false;
    for (const auto &[folded, value] : m_values) {
        const auto found = other.m_values.find(folded);
        if (found == other.m_values.end() || found->second.name != value.name ||
            !(found->second.value == value.value))
            return false;
    }
    for (const auto &[folded, key] : m_keys) {
        const auto found = other.m_keys.find(folded);
        if (found == other.m_keys.end() || found->second.name != key.name ||
            !(*found->second.node == *key.node))
            return false;
    }
    return true;
}

bool IsValidKeyName(std::string_view name)
{
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

SettingsStatus
MemorySettingsStore::Read(const std::function<void(const SettingsNode &root)> &read) const
{
    // The lock is held while read runs, so no Modify can change the tree under it; read must not
    // call back into this store, because std::mutex is not recursive.
    std::lock_guard lock(m_mutex);
    read(m_root);
    // A memory store has nothing that could be unreadable, so Read reports success.
    return {};
}

SettingsStatus
MemorySettingsStore::Modify(const std::function<SettingsStatus(SettingsNode &root)> &change)
{
    std::lock_guard lock(m_mutex);
    // change works on a fresh copy on every call; when change fails or writes are set to fail, the
    // copy is dropped and m_root keeps its old contents.
    SettingsNode changed = m_root;
    SettingsStatus status = change(changed);
    if (!status)
        return status;
    if (m_failWrites)
        return {SettingsError::WriteFailed, "The settings could not be stored"};
    m_root = std::move(changed);
    return {};
}

void MemorySettingsStore::SetFailWrites(bool fail)
{
    // The flag is set under the same mutex, so it changes between two Modify calls, never during
    // one.
    std::lock_guard lock(m_mutex);
    m_failWrites = fail;
}

} // namespace mirsand
