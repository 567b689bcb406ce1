/*
 * Flattens an upload plan tree into rows for the review window and keeps the plan's skip flags
 * consistent. ToggleUploadRow flips one item's included flag, then recomputes every skip flag from
 * the plan root. The remaining helpers map a plan item to its check-box picture, file size and
 * time, header path and directory picture. They also give the review's column widths.
 */
#include "ui/model/dialogs/upload/UploadRows.h"

#include "engine/common/PathHelpers.h"

namespace mirsand {
namespace {

// Any action other than Upload counts as a change of the directory itself, so Create and Delete
// directories get rows.
bool IsOwnChange(const DirectoryPlanItem &subdirectory)
{
    // Action 2 on a directory only says that something inside it changes.
    return subdirectory.modelNode->action != ModelAction::Upload;
}

} // namespace

void BuildUploadRows(std::vector<UploadRow> &rows,
                     const std::shared_ptr<DirectoryPlanItem> &directory)
{
    // A directory gets a header when it has files or a subdirectory to create or delete.
    // Subdirectories that only contain changes get no row here.
    bool ownChanges = !directory->files.empty();
    for (const auto &subdirectory : directory->subdirectories)
        ownChanges = ownChanges || IsOwnChange(*subdirectory);
    if (ownChanges) {
        rows.push_back({true, directory});
        for (const auto &subdirectory : directory->subdirectories) {
            if (IsOwnChange(*subdirectory))
                rows.push_back({false, subdirectory});
        }
        for (const auto &file : directory->files)
            rows.push_back({false, file});
    }
    // Recursion runs even without a header, so changes deep below a directory with nothing of its
    // own still get their own blocks, each after its parent's rows.
    for (const auto &subdirectory : directory->subdirectories)
        BuildUploadRows(rows, subdirectory);
}

bool UpdatePlanSkipFlags(DirectoryPlanItem &directory, bool skipped)
{
    bool all = true;
    for (const auto &subdirectory : directory.subdirectories) {
        // An unchecked subdirectory passes skipped down, so everything below it is skipped. The
        // subdirectory's own skip comes from its parent, so its own row stays toggleable.
        const bool inside = UpdatePlanSkipFlags(*subdirectory, skipped || !subdirectory->included);
        subdirectory->skip = skipped;
        // A directory to delete is skipped when any deletion inside it is out. Example: D to
        // delete holds f to delete, f unchecked: the recursion returns false, D is skipped, and
        // every ancestor deletion reports false in turn.
        if (subdirectory->modelNode->action == ModelAction::Delete) {
            if (!inside)
                subdirectory->skip = true;
            if (!subdirectory->included || !inside)
                all = false;
        } else if (!inside) {
            all = false;
        }
    }
    // Only unchecked deletions make the result false; an unchecked upload or creation does not.
    for (const auto &file : directory.files) {
        file->skip = skipped;
        if (file->modelNode->action == ModelAction::Delete && !file->included)
            all = false;
    }
    return all;
}

bool CanToggleUploadRow(const UploadRow &row)
{
    return !row.header && row.item && !row.item->skip;
}

bool ToggleUploadRow(const UploadRow &row, DirectoryPlanItem &planRoot)
{
    if (!CanToggleUploadRow(row))
        return false;
    row.item->included = !row.item->included;
    // The whole plan is recomputed from the root with nothing skipped at the top; the returned
    // flag is not needed here.
    UpdatePlanSkipFlags(planRoot, false);
    return true;
}

int CheckBoxImageOf(const PlanItem &item)
{
    // Skip wins over included: a skipped item shows 6 whether or not it is checked.
    if (item.skip)
        return kCheckSkipped;
    int image = kCheckUpload;
    switch (item.modelNode->action) {
    case ModelAction::Create:
        image = kCheckCreate;
        break;
    case ModelAction::Delete:
        image = kCheckDelete;
        break;
    default:
        break;
    }
    // Example: an included deletion gives 4 + 1 = 5; any action other than Create or Delete uses
    // the upload pictures.
    return image + (item.included ? 1 : 0);
}

std::vector<ColumnSpec> UploadColumnSpecs(int nameSampleWidth, int sizeSampleWidth,
                                          int dateSampleWidth, int timeSampleWidth)
{
    auto spec = [](UploadColumnKind kind, int width, bool mandatory, bool flexible = false) {
        return ColumnSpec{static_cast<int>(kind), width, mandatory, flexible};
    };
    return {
        spec(UploadColumnKind::Margin, 20, true),
        spec(UploadColumnKind::CheckBox, 16, true),
        spec(UploadColumnKind::Icon, 20, true),
        spec(UploadColumnKind::Name, nameSampleWidth + 4, true, true),
        spec(UploadColumnKind::Size, sizeSampleWidth + 8, false),
        spec(UploadColumnKind::Date, dateSampleWidth + 8, false),
        spec(UploadColumnKind::Time, timeSampleWidth + 8, false),
    };
}

std::string UploadHeaderText(const std::string &serverRoot, const DirectoryPlanItem &directory)
{
    return JoinServerPath(serverRoot, ServerPathOfModelNode(*directory.modelNode));
}

UploadFileFacts UploadFileFactsOf(const FilePlanItem &file)
{
    // Facts stay unknown (size 0, time 0) when the file that the action depends on is absent.
    const auto node = file.FileNode();
    UploadFileFacts facts;
    if (node->action == ModelAction::Delete) {
        if (node->serverFile) {
            // A deletion shows the server file's effective time; other actions show the local
            // write time.
            facts = {true, node->serverFile->size, node->serverFile->effectiveTime};
        }
    } else if (node->localFile) {
        facts = {true, node->localFile->size, node->localFile->writeTime};
    }
    return facts;
}

int UploadDirectoryImageOf(const DirectoryPlanItem &directory)
{
    const auto node = directory.DirectoryNode();
    // A node without a server directory gets 0.
    return node->serverDirectory && node->serverDirectory->isLink ? 2 : 0;
}

} // namespace mirsand
