#pragma once

// The rows of the review window that lists a plan before an upload runs, and the check-box
// rules over the plan's flags. Directory by directory, every directory with changes of its own
// gets a header row, then a row per subdirectory to create or delete and per file; the user
// unchecks items (clearing `included`), and the skip flags are kept so that nothing below an
// unchecked directory runs and no directory is deleted while something in it stays.

#include "engine/compare/UploadPlan.h"
#include "ui/model/panels/ColumnLayout.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand {

struct UploadRow
{
    bool header = false; // a directory heading
    std::shared_ptr<PlanItem> item;
};

// Appends the rows of the directory and everything below it, depth first.
void BuildUploadRows(std::vector<UploadRow> &rows,
                     const std::shared_ptr<DirectoryPlanItem> &directory);

// Sets the skip flags below the directory (not its own): every item below an unchecked
// directory is skipped, and a directory to delete is skipped as soon as a deletion inside it
// does not take part. Returns whether every deletion below the directory takes part.
bool UpdatePlanSkipFlags(DirectoryPlanItem &directory, bool skipped);

// Whether the row's check box can change: an item row whose item is not skipped.
bool CanToggleUploadRow(const UploadRow &row);
// Inverts the item's `included` and brings the skip flags of the plan up to date; false (and
// nothing changed) when the row cannot change.
bool ToggleUploadRow(const UploadRow &row, DirectoryPlanItem &planRoot);

// The check-box picture of an item row: 6 skipped; otherwise 0 create, 2 upload, 4 delete,
// each plus 1 when included.
enum UploadCheckBoxImage : int
{
    kCheckCreate = 0,
    kCheckCreateChecked = 1,
    kCheckUpload = 2,
    kCheckUploadChecked = 3,
    kCheckDelete = 4,
    kCheckDeleteChecked = 5,
    kCheckSkipped = 6,
};
inline constexpr int kCheckBoxImageCount = 7;
int CheckBoxImageOf(const PlanItem &item);

// The review's columns, left to right.
enum class UploadColumnKind : int32_t
{
    Margin = 0,
    CheckBox = 1,
    Icon = 2,
    Name = 3,
    Size = 4,
    Date = 5,
    Time = 6,
};
// Margin 20, check box 16, icon 20, the name (sample + 4, flexible), all mandatory; size,
// date and time (samples + 8) optional, so a narrow window drops the time, then the date,
// then the size.
std::vector<ColumnSpec> UploadColumnSpecs(int nameSampleWidth, int sizeSampleWidth,
                                          int dateSampleWidth, int timeSampleWidth);

// A header's text: the directory's full server path.
std::string UploadHeaderText(const std::string &serverRoot, const DirectoryPlanItem &directory);

// What a file row shows: the server file for a deletion, else the local file.
struct UploadFileFacts
{
    bool known = false;
    uint64_t size = 0;
    FileTime time = 0;
};
UploadFileFacts UploadFileFactsOf(const FilePlanItem &file);

// The directory picture: 2 for a server directory that is a link, else 0.
int UploadDirectoryImageOf(const DirectoryPlanItem &directory);

} // namespace mirsand
