/*
 * Helpers for the item commands that need no window. They build message-box texts from patterns
 * and task failures and pick the directory row a command acts on from the model's selection. They
 * also find and select a child row after a rebuild, and work out the download dialog's proposal
 * and start folder. Only SelectChildRow changes the model, through ToggleExpand and SetSelected.
 */
#include "ui/model/view/ItemCommands.h"

#include "engine/common/PathHelpers.h"
#include "engine/operations/ItemNames.h"
#include "ui/model/controls/DisplayTexts.h"
#include "ui/model/view/ProjectViewState.h"

#include <algorithm>

namespace mirsand {
namespace {

// Appends the detail in parentheses only when it is non-empty: "Failed" with "timeout" gives
// "Failed (timeout)".
std::string WithDetail(std::string text, const std::string &detail)
{
    if (!detail.empty()) {
        text += " (";
        text += detail;
        text += ")";
    }
    return text;
}

// Returns null when the node has no such item, or for a value outside the enum, and callers treat
// that as no match.
const std::string *ComparedName(const TreeRow &row, ChildName compared)
{
    const ModelNode &node = *row.GetNode();
    switch (compared) {
    case ChildName::Local:
        return &node.localName;
    case ChildName::Server:
        return &node.serverName;
    case ChildName::LocalItemName: {
        const auto item = node.LocalItem();
        return item ? &item->name : nullptr;
    }
    case ChildName::ServerItemName: {
        const auto item = node.ServerItem();
        return item ? &item->name : nullptr;
    }
    }
    return nullptr;
}

} // namespace

std::string FillName(std::string_view pattern, std::string_view name)
{
    std::string text(pattern);
    // Only the first "%s" is replaced, and the inserted name is not searched again, so a name
    // containing "%s" is kept as it is. A pattern without one comes back unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, MessageText(name));
    return text;
}

std::string TaskErrorBoxText(const TaskFTPException &failure)
{
    const ServerLoadMessage message = DescribeServerLoadError(failure.code, failure.detail);
    return WithDetail(message.caption, message.subCaption);
}

std::string TaskErrorBoxText(const TaskLocalMessageException &failure)
{
    return WithDetail(failure.message, MessageText(failure.path));
}

std::string TaskErrorBoxDetail(const TaskFTPException &failure)
{
    return MessageText(failure.cause);
}

std::string TaskErrorBoxDetail(const TaskLocalMessageException &failure)
{
    return MessageText(failure.cause);
}

std::string KeptDeletionsBoxText(const std::vector<std::string> &serverPaths)
{
    std::string text = ItemCommandText::kDeletionsKept;
    text += "\n";
    // With 23 paths, the first 20 are listed and a last line reads "... and 3 more". The leading
    // "\n" plus each path's own newline leave one empty line after the message.
    const size_t shown = std::min(serverPaths.size(), kKeptPathsShown);
    for (size_t i = 0; i < shown; ++i) {
        text += '\n';
        text += MessageText(serverPaths[i]);
    }
    if (serverPaths.size() > shown) {
        text += '\n';
        text += FillName(ItemCommandText::kMoreDeletionsKept,
                         std::to_string(serverPaths.size() - shown));
    }
    return text;
}

TargetChoice ChooseTargetDirectory(const TreeRowModel &model)
{
    TargetChoice choice;
    // The root with index -1 is the fallback when nothing is selected or the index is out of
    // range.
    choice.target.row = model.Root();
    const int selected = model.SelectedIndex();
    if (selected < 0 || selected >= model.RowCount())
        return choice;
    const std::shared_ptr<TreeRow> &row = model.RowAt(selected);
    if (row->IsDirectory()) {
        auto directory = std::static_pointer_cast<DirectoryRow>(row);
        choice.listFirst = !directory->expanded && TreeRowModel::HasVisibleChildren(*directory);
        choice.target = {std::move(directory), selected};
        return choice;
    }
    choice.target = ParentTarget(model, *row);
    return choice;
}

TargetDirectory ParentTarget(const TreeRowModel &model, const TreeRow &row)
{
    TargetDirectory target;
    target.row = row.Parent();
    if (!target.row || target.row == model.Root()) {
        target.row = model.Root();
        return target;
    }
    // The parent of a visible row is visible above it.
    for (int i = 0; i < model.RowCount(); ++i) {
        if (model.RowAt(i) == target.row) {
            target.index = i;
            break;
        }
    }
    return target;
}

int SelectChildRow(TreeRowModel &model, int targetIndex, bool expand, const ChildRowWanted &wanted)
{
    std::shared_ptr<DirectoryRow> target;
    if (targetIndex < 0) {
        target = model.Root();
        // Any negative index becomes -1, so the search below starts at row 0.
        targetIndex = -1;
    } else if (targetIndex < model.RowCount() && model.RowAt(targetIndex)->IsDirectory()) {
        target = std::static_pointer_cast<DirectoryRow>(model.RowAt(targetIndex));
        if (expand && !target->expanded && TreeRowModel::HasVisibleChildren(*target))
            model.ToggleExpand(targetIndex);
    }
    if (!target)
        return -1;
    // Scans every row below the target but keeps only direct children by comparing parent
    // pointers, which skips the rows of deeper subdirectories.
    for (int i = targetIndex + 1; i < model.RowCount(); ++i) {
        const TreeRow &row = *model.RowAt(i);
        if (row.ParentPointer() != target.get() || row.IsDirectory() != wanted.directory)
            continue;
        const std::string *name = ComparedName(row, wanted.compared);
        if (name && *name == wanted.name) {
            model.SetSelected(i);
            return i;
        }
    }
    return -1;
}

DownloadProposal ProposeDownloadFile(std::string_view serverName)
{
    if (!IsSafeForeignName(serverName))
        return {};
    return {std::string(serverName), GetExtension(serverName)};
}

std::string DownloadStartFolder(const std::string &localRoot, const ModelNode &item)
{
    std::shared_ptr<DirectoryModelNode> directory = item.parent.lock();
    // Climbs past directories without a local directory. For an item in a server-only directory
    // under a local one, the picker starts at that local one.
    while (directory && !directory->localDirectory)
        directory = directory->parent.lock();
    return directory ? JoinPath(localRoot, LocalPathOfModelNode(*directory)) : localRoot;
}

} // namespace mirsand
