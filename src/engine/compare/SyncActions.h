#pragma once

// The passes that turn a merged comparison tree into decisions: the sync mode in force for
// every item, whether a file present on both sides differs, the action of every file and
// directory, and the marks for a rename-rule error or an inaccessible server directory below.
// BuildSyncModel runs them once; a change of one item's sync mode runs them again on the
// existing tree. Each is a walk from the given directory down.

#include "engine/compare/ModelNode.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <vector>

namespace mirsand {

// Sets effectiveMode of everything below the directory from the directory's own effectiveMode.
// An excluded file without a mode of its own counts as no-sync, and so does the project file
// whatever its own mode.
void ResolveEffectiveSyncMode(DirectoryModelNode &directory);

// Whether a file's local time can be copied to the server: FTP servers refuse a time before
// 1970 (proftpd "501 ... Invalid argument", pure-ftpd "501 Can't get a time stamp"). Such a
// file is uploaded without its time, keeps the time of its upload, and is compared as without
// copied times, so it is neither sent again on every run nor stops the run.
bool CanCopyFileTime(FileTime localTime);

// Whether the local copy differs from the server copy. Sizes always count; times count in
// whole seconds: with copyFileTimes any difference (for a local time that can be copied),
// without it only a newer local copy, and two empty files never differ.
bool IsFileChanged(bool copyFileTimes, const LocalFileNode &local, const ServerFileNode &server);

// Sets the action and the conflict of the directory and of everything below it; returns
// whether anything at or below the directory is created. An item in conflict gets no action.
bool ComputeActions(bool copyFileTimes, DirectoryModelNode &directory);
// Every action at and below the directory becomes None (and no item is in conflict): used when
// the local tree is not loaded, so that nothing would be deleted on the server.
void ClearActions(DirectoryModelNode &directory);

// The items below the directory whose conflict is set (by ComputeActions), in tree order: the
// subdirectories, each followed by what is below it, then the files.
std::vector<std::shared_ptr<ModelNode>> CollectConflicts(const DirectoryModelNode &directory);

// The local files below directory whose rename rule gives no usable name and that take part in
// the sync (not no-sync, not excluded, not the project file), in the order of the plan's lines.
// Such a file is never sent, while its server copy under the old name counts as server-only:
// a front end that runs unattended must not update while any is left.
std::vector<std::shared_ptr<FileModelNode>> CollectRuleErrors(const DirectoryModelNode &directory);

// ruleErrorBelow and inaccessibleBelow of the directory and of every directory below it.
void PropagateRuleErrors(DirectoryModelNode &directory);
void PropagateInaccessibleMarks(DirectoryModelNode &directory);

// All of the above from the root in one walk, which reads every node once instead of once per
// pass: the root's effective mode from its own mode (full when it has none), then the same
// results as ResolveEffectiveSyncMode, ComputeActions (ClearActions when the root has no local
// directory), PropagateRuleErrors and PropagateInaccessibleMarks run one after another.
void DeriveSyncModel(bool copyFileTimes, DirectoryModelNode &root);

} // namespace mirsand
