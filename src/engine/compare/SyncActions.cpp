#include "engine/compare/SyncActions.h"

#include "base/FileTime.h"

namespace mirsand {

namespace {

SyncMode DirectoryMode(const DirectoryModelNode &subdirectory, SyncMode inherited)
{
    return subdirectory.ownMode != SyncMode::Inherit ? subdirectory.ownMode : inherited;
}

// An exclude pattern acts like an inherited no-sync; a mode of the file's own overrides it,
// except for the project file, which no mode brings back.
SyncMode FileMode(const FileModelNode &file, SyncMode inherited)
{
    if (file.projectFile)
        return SyncMode::NoSync;
    if (file.ownMode != SyncMode::Inherit)
        return file.ownMode;
    return file.excluded ? SyncMode::NoSync : inherited;
}

} // namespace

void ResolveEffectiveSyncMode(DirectoryModelNode &directory)
{
    const SyncMode inherited = directory.effectiveMode;
    for (const auto &subdirectory : directory.subdirectories) {
        subdirectory->effectiveMode = DirectoryMode(*subdirectory, inherited);
        ResolveEffectiveSyncMode(*subdirectory);
    }
    for (const auto &file : directory.files)
        file->effectiveMode = FileMode(*file, inherited);
}

bool CanCopyFileTime(FileTime localTime)
{
    return localTime >= static_cast<FileTime>(kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
}

bool IsFileChanged(bool copyFileTimes, const LocalFileNode &local, const ServerFileNode &server)
{
    if (local.size != server.size)
        return true;
    const uint64_t localSeconds = local.writeTime / kFileTimeUnitsPerSecond;
    const uint64_t serverSeconds = server.effectiveTime / kFileTimeUnitsPerSecond;
    if (copyFileTimes && CanCopyFileTime(local.writeTime))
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

namespace {

// A file's conflict and action, from its effective mode.
void SetFileAction(bool copyFileTimes, FileModelNode &file)
{
    file.conflict = FileConflict(file);
    file.action =
        file.conflict == ItemConflict::None ? FileAction(copyFileTimes, file) : ModelAction::None;
}

// The directory's action and conflict once its children's actions are summed up; returns
// whether anything at or below the directory is created.
bool SettleDirectoryAction(DirectoryModelNode &directory, const ActionSummary &summary)
{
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

bool IsInaccessible(const DirectoryModelNode &subdirectory)
{
    return subdirectory.inaccessibleBelow ||
           (subdirectory.serverDirectory && subdirectory.serverDirectory->notAccessible);
}

// A file's rule error points at its directory unless the file is not synchronised anyway.
bool MarksRuleError(const FileModelNode &file)
{
    return file.ruleError != RuleError::None && file.effectiveMode != SyncMode::NoSync;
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
        SetFileAction(copyFileTimes, *file);
        if (file->action == ModelAction::Create)
            summary.created = true;
        summary.Count(file->action);
    }
    return SettleDirectoryAction(directory, summary);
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

namespace {

void CollectRuleErrorsInto(const DirectoryModelNode &directory,
                           std::vector<std::shared_ptr<FileModelNode>> &errors)
{
    for (const auto &subdirectory : directory.subdirectories)
        CollectRuleErrorsInto(*subdirectory, errors);
    for (const auto &file : directory.files) {
        if (MarksRuleError(*file) && file->localFile && !file->excluded && !file->projectFile)
            errors.push_back(file);
    }
}

} // namespace

std::vector<std::shared_ptr<FileModelNode>> CollectRuleErrors(const DirectoryModelNode &directory)
{
    std::vector<std::shared_ptr<FileModelNode>> errors;
    CollectRuleErrorsInto(directory, errors);
    return errors;
}

void PropagateRuleErrors(DirectoryModelNode &directory)
{
    bool below = false;
    for (const auto &subdirectory : directory.subdirectories) {
        PropagateRuleErrors(*subdirectory);
        below = below || subdirectory->ruleErrorBelow;
    }
    for (const auto &file : directory.files) {
        if (MarksRuleError(*file))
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
        below = below || IsInaccessible(*subdirectory);
    }
    directory.inaccessibleBelow = below;
}

namespace {

// One directory of DeriveSyncModel: the effective modes of its children are set before
// anything reads them, and each subdirectory is walked before its results are counted, so
// every node sees the same values as in the separate passes.
bool DeriveDirectory(bool copyFileTimes, bool clearActions, DirectoryModelNode &directory)
{
    const SyncMode inherited = directory.effectiveMode;
    ActionSummary summary;
    bool ruleErrorBelow = false;
    bool inaccessibleBelow = false;
    for (const auto &subdirectoryNode : directory.subdirectories) {
        DirectoryModelNode &subdirectory = *subdirectoryNode;
        subdirectory.effectiveMode = DirectoryMode(subdirectory, inherited);
        if (DeriveDirectory(copyFileTimes, clearActions, subdirectory))
            summary.created = true;
        summary.Count(subdirectory.action);
        ruleErrorBelow = ruleErrorBelow || subdirectory.ruleErrorBelow;
        inaccessibleBelow = inaccessibleBelow || IsInaccessible(subdirectory);
    }
    for (const auto &fileNode : directory.files) {
        FileModelNode &file = *fileNode;
        file.effectiveMode = FileMode(file, inherited);
        if (clearActions) {
            file.action = ModelAction::None;
            file.conflict = ItemConflict::None;
        } else {
            SetFileAction(copyFileTimes, file);
            if (file.action == ModelAction::Create)
                summary.created = true;
            summary.Count(file.action);
        }
        if (MarksRuleError(file))
            ruleErrorBelow = true;
    }
    directory.ruleErrorBelow = ruleErrorBelow;
    directory.inaccessibleBelow = inaccessibleBelow;
    if (!clearActions)
        return SettleDirectoryAction(directory, summary);
    directory.action = ModelAction::None;
    directory.conflict = ItemConflict::None;
    return false;
}

} // namespace

void DeriveSyncModel(bool copyFileTimes, DirectoryModelNode &root)
{
    // Inheritance starts at the root's own mode; a root without one counts as full, so the
    // walk always starts from a real mode.
    root.effectiveMode = root.ownMode != SyncMode::Inherit ? root.ownMode : SyncMode::Full;
    DeriveDirectory(copyFileTimes, !root.localDirectory, root);
}

} // namespace mirsand
