#pragma once

// Which server directories a load lists: those whose effective mode is full or merge, those on
// the way to a directory with such a mode of its own, and those holding a file with such a mode
// of its own (so that the file is compared again after its first upload). The contents of a
// directory under no-sync are otherwise left unread.
//
// The local tree load leaves out the same directories (they are not opened), and passes over an
// unreadable entry (a link whose target is gone) that its mode leaves out.
//
// Built from the project's sync modes when made; a change of the modes needs a new scope. The
// project must not change while a load reads the scope.

#include "engine/project/Project.h"
#include "engine/trees/LocalTreeLoader.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace mirsand {

class SyncScope : public LocalReadScope
{
public:
    explicit SyncScope(std::shared_ptr<const Project> project);
    ~SyncScope() override = default;

    // Nothing for no-sync; otherwise the path and every path above it up to the root "".
    void AddPath(std::string_view path, SyncMode mode);

    // Whether the directory at this sync-mode path is listed.
    virtual bool Includes(std::string_view path) const;

    // The local load: the directories listed on the server are the ones opened.
    bool ReadsDirectory(std::string_view path) const override { return Includes(path); }
    // An entry that cannot be read (a link whose target is gone) may have been a file or a
    // folder: it is needed unless a no-sync mode leaves it out, its file mode when it has only
    // that, else the mode a folder there would have. Exclude patterns match files only, so they
    // never leave it out.
    bool NeedsEntry(std::string_view path) const override;

private:
    std::shared_ptr<const Project> project_;
    std::unordered_set<std::string> paths_;
};

} // namespace mirsand
