#include "engine/compare/SyncActions.h"

#include "base/FileTime.h"

namespace mirsand {

void ResolveEffectiveSyncMode(DirectoryModelNode &directory)
{
    const SyncMode inherited = directory.effectiveMode;
    for (const auto &subdirectory : directory.subdirectories) {
        subdirectory->effectiveMode =
            subdirectory->ownMode != SyncMode::Inherit ? subdirectory->ownMode : inherited;
        ResolveEffectiveSyncMode(*subdirectory);
    }
    // An exclude pattern acts like an inherited no-sync; a mode of the file's own overrides it.
    for (const auto &file : directory.files) {
        if (file->ownMode != SyncMode::Inherit)
            file->effectiveMode = file->ownMode;
        else if (file->excluded)
            file->effectiveMode = SyncMode::NoSync;
        else
            file->effectiveMode = inherited;
    }
}

bool IsFileChanged(bool copyFileTimes, const LocalFileNode &local, const ServerFileNode &server)
{
    if (local.size != server.size)
        return true;
    const uint64_t localSeconds = local.writeTime / kFileTimeUnitsPerSecond;
    const uint64_t serverSeconds = server.effectiveTime / kFileTimeUnitsPerSecond;
    if (copyFileTimes)
        return localSeconds != serverSeconds;
    if (local.size == 0)
        return false;
    // Without copied times the server's time is that of the upload: only a local copy newer
    // than it has changed since.
    return localSeconds > serverSeconds;
}

namespace {

struct ActionSummary
{
    bool created = false;
    bool anyNone = false;
    bool anyUpload = false;
    bool anyDelete = false;

    void Count(ModelAction action)
    {
        switch (action) {
        case ModelAction::None:
            anyNone = true;
            break;
        case ModelAction::Create:
            break; // counted through created
        case ModelAction::Upload:
            anyUpload = true;
            break;
        case ModelAction::Delete:
            anyDelete = true;
            break;
        }
    }
};

bool Synchronises(SyncMode mode)
{
    return mode == SyncMode::Full || mode == SyncMode::Merge;
}

ItemConflict ConflictWith(const ServerDirectoryNode &entry)
{
    return entry.isLink ? ItemConflict::ServerLink : ItemConflict::ServerUnknownType;
}

// A local file that would be synchronised, and a link or an entry of unknown type holds its
// server name on the server.
ItemConflict FileConflict(const FileModelNode &file)
{
    if (!file.localFile || !file.opaqueServerItem || file.nameState == NameState::Shadowed ||
        file.ruleError != RuleError::None || !Synchronises(file.effectiveMode))
        return ItemConflict::None;
    return ConflictWith(*file.opaqueServerItem);
}

// A local directory that would be synchronised, and its server namesake is a link or an entry
// of unknown type (never listed, so the comparison holds nothing below it).
ItemConflict DirectoryConflict(const DirectoryModelNode &directory)
{
    const auto &server = directory.serverDirectory;
    if (!directory.localDirectory || !server || !IsOpaqueEntry(*server) ||
        directory.nameState != NameState::Plain || !Synchronises(directory.effectiveMode))
        return ItemConflict::None;
    return ConflictWith(*server);
}

ModelAction FileAction(bool copyFileTimes, const FileModelNode &file)
{
    if (file.nameState == NameState::Shadowed || file.ruleError != RuleError::None)
        return ModelAction::None;
    if (file.effectiveMode == SyncMode::Full && !file.localFile && file.serverFile)
        return ModelAction::Delete;
    if (Synchronises(file.effectiveMode) && file.localFile) {
        if (!file.serverFile)
            return ModelAction::Create;
        if (IsFileChanged(copyFileTimes, *file.localFile, *file.serverFile))
            return ModelAction::Upload;
    }
    return ModelAction::None;
}

} // namespace

bool ComputeActions(bool copyFileTimes, DirectoryModelNode &directory)
{
    ActionSummary summary;
    for (const auto &subdirectory : directory.subdirectories) {
        if (ComputeActions(copyFileTimes, *subdirectory))
            summary.created = true;
        summary.Count(subdirectory->action);
    }
    for (const auto &file : directory.files) {
        file->conflict = FileConflict(*file);
        file->action = file->conflict == ItemConflict::None ? FileAction(copyFileTimes, *file)
                                                            : ModelAction::None;
        if (file->action == ModelAction::Create)
            summary.created = true;
        summary.Count(file->action);
    }

    directory.action = summary.created || summary.anyUpload || summary.anyDelete
                           ? ModelAction::Upload
                           : ModelAction::None;
    // A renamed or shadowed directory is never created or deleted.
    if (directory.nameState == NameState::Plain || directory.nameState == NameState::ServerOnly) {
        const auto &server = directory.serverDirectory;
        if (directory.effectiveMode == SyncMode::Full && !directory.localDirectory && server &&
            server->listed && !summary.anyNone && !summary.anyUpload) {
            // Server-only, and everything in it goes too (an empty one included): a single
            // item kept inside keeps the directory.
            directory.action = ModelAction::Delete;
        } else if (directory.localDirectory && !server &&
                   (summary.created || Synchronises(directory.effectiveMode))) {
            // Under no-sync a local-only directory is made only on the way to something below
            // it that is created.
            directory.action = ModelAction::Create;
        }
    }
    // In conflict, the directory exists on the server (as the link or the entry), so it is
    // never created, and it has nothing below it to change or to count against a deletion.
    directory.conflict = DirectoryConflict(directory);
    return summary.created || directory.action == ModelAction::Create;
}

void ClearActions(DirectoryModelNode &directory)
{
    directory.action = ModelAction::None;
    directory.conflict = ItemConflict::None;
    for (const auto &file : directory.files) {
        file->action = ModelAction::None;
        file->conflict = ItemConflict::None;
    }
    for (const auto &subdirectory : directory.subdirectories)
        ClearActions(*subdirectory);
}

namespace {

void CollectConflictsInto(const DirectoryModelNode &directory,
                          std::vector<std::shared_ptr<ModelNode>> &conflicts)
{
    for (const auto &subdirectory : directory.subdirectories) {
        if (subdirectory->conflict != ItemConflict::None)
            conflicts.push_back(subdirectory);
        CollectConflictsInto(*subdirectory, conflicts);
    }
    for (const auto &file : directory.files) {
        if (file->conflict != ItemConflict::None)
            conflicts.push_back(file);
    }
}

} // namespace

std::vector<std::shared_ptr<ModelNode>> CollectConflicts(const DirectoryModelNode &directory)
{
    std::vector<std::shared_ptr<ModelNode>> conflicts;
    CollectConflictsInto(directory, conflicts);
    return conflicts;
}

void PropagateRuleErrors(DirectoryModelNode &directory)
{
    bool below = false;
    for (const auto &subdirectory : directory.subdirectories) {
        PropagateRuleErrors(*subdirectory);
        below = below || subdirectory->ruleErrorBelow;
    }
    // A rule error on a file that is not synchronised anyway is nothing to point at.
    for (const auto &file : directory.files) {
        if (file->ruleError != RuleError::None && file->effectiveMode != SyncMode::NoSync)
            below = true;
    }
    directory.ruleErrorBelow = below;
}

void PropagateInaccessibleMarks(DirectoryModelNode &directory)
{
    // The directory's own server directory does not count for itself (for the root the
    // server tree load fails instead).
    bool below = false;
    for (const auto &subdirectory : directory.subdirectories) {
        PropagateInaccessibleMarks(*subdirectory);
        below = below || subdirectory->inaccessibleBelow ||
                (subdirectory->serverDirectory && subdirectory->serverDirectory->notAccessible);
    }
    directory.inaccessibleBelow = below;
}

} // namespace mirsand
