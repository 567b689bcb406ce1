#pragma once

// The lines of a list run: what an update would do, deletions first (innermost first), then
// creations and uploads (outermost first). Each line names the item's full server path; a
// renamed file appears under its new name. The plan root itself is never named.

#include "engine/compare/UploadPlan.h"

#include <string>

namespace mirsand {

void PrintPlannedDeletions(const std::string &serverRoot, const DirectoryPlanItem &item);
void PrintPlannedUploads(const std::string &serverRoot, const DirectoryPlanItem &item);

} // namespace mirsand
