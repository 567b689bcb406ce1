#pragma once

// The lines of a list run: what an update would do, deletions first (innermost first), then
// creations and uploads (outermost first). Each line names the item's full server path; a
// renamed file appears under its new name. The plan root itself is never named.

#include "engine/compare/UploadPlan.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirsand {

void PrintPlannedDeletions(const std::string &serverRoot, const DirectoryPlanItem &item);
void PrintPlannedUploads(const std::string &serverRoot, const DirectoryPlanItem &item);

// One line per item in conflict (CollectConflicts), with the server path of the entry that
// stands in its way.
void PrintConflicts(const std::string &serverRoot,
                    const std::vector<std::shared_ptr<ModelNode>> &conflicts);

// One line per file with a rename-rule error (CollectRuleErrors): its local path and why.
void PrintRuleErrors(const std::string &localRoot,
                     const std::vector<std::shared_ptr<FileModelNode>> &errors);

// One line per deletion the update kept on the server (CollectKeptDeletions), with its server
// path, unless the path is among those already said; the printed paths join them.
void PrintKeptDeletions(const std::string &serverRoot, const DirectoryPlanItem &plan,
                        std::set<std::string> &said);

} // namespace mirsand
