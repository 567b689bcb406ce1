#include "engine/server/SyncScope.h"

#include "engine/common/PathHelpers.h"

#include <stdexcept>
#include <utility>

namespace mirsand {

SyncScope::SyncScope(std::shared_ptr<const Project> project)
    : project_(std::move(project))
{
    if (!project_)
        throw std::invalid_argument("SyncScope needs a project");
    const SyncProperties &properties = project_->syncProperties;
    properties.ForEachDirectory(
        [this](const std::string &path, SyncMode mode) { AddPath(path, mode); });
    // A file with a mode of its own is compared wherever it is: its directory must be listed
    // even under no-sync, or the file would be uploaded once and never looked at again.
    properties.ForEachFile([this](const std::string &path, SyncMode mode) {
        AddPath(ParentPropertyPath(path), mode);
    });
}

void SyncScope::AddPath(std::string_view path, SyncMode mode)
{
    if (mode == SyncMode::NoSync)
        return;
    std::string current(path);
    for (;;) {
        // Once a path is in, so is everything above it.
        if (!paths_.insert(current).second || current.empty())
            return;
        current = ParentPropertyPath(current);
    }
}

bool SyncScope::Includes(std::string_view path) const
{
    std::string current(path);
    if (paths_.count(current) != 0)
        return true;
    const SyncProperties &properties = project_->syncProperties;
    for (;;) {
        const SyncMode mode = properties.DirectoryMode(current);
        if (mode != SyncMode::Inherit)
            return mode != SyncMode::NoSync;
        // The root always has a mode; should it not, it counts as the full it starts with.
        if (current.empty())
            return true;
        current = ParentPropertyPath(current);
    }
}

} // namespace mirsand

namespace mirsand {

bool SyncScope::NeedsEntry(std::string_view path) const
{
    // What the entry was is not known. A file mode of its own (and no directory mode) says it
    // was a file; otherwise it may have been a folder, which no exclude pattern leaves out.
    const SyncProperties &properties = project_->syncProperties;
    const SyncMode fileMode = properties.FileMode(path);
    if (fileMode != SyncMode::Inherit && properties.DirectoryMode(path) == SyncMode::Inherit)
        return fileMode != SyncMode::NoSync;
    return Includes(path);
}

} // namespace mirsand
