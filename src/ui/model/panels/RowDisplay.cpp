// What each side of a row shows: colours by presence and action, the sync-mode icon, the
// expander, the markers for unreachable server directories and rename-rule errors.

#include "ui/model/panels/TreeRowModel.h"

#include "base/TextHelpers.h"
#include "engine/common/CaseFolding.h"

namespace mirsand {

namespace {

// These are indices into RowImageList::Folder, which holds 0 closed and 1 open.
constexpr int kFolderClosed = 0;
constexpr int kFolderOpen = 1;

// Even icons mean the node sets its own mode; the next odd icon means the mode is inherited. For
// example, effective Merge with own Inherit gives 2 + 1 = 3.
int SyncIconOf(const ModelNode &node, const TreeRow &row)
{
    // A file that inherits NoSync only because a file rule excluded it gets icon 6 instead of 5.
    // The cast is valid because the row is known not to be a directory.
    if (!row.IsDirectory() && node.ownMode == SyncMode::Inherit &&
        node.effectiveMode == SyncMode::NoSync && static_cast<const FileRow &>(row).File().excluded)
        return 6;
    int icon = -1;
    switch (node.effectiveMode) {
    case SyncMode::Full:
        icon = 0;
        break;
    case SyncMode::Merge:
        icon = 2;
        break;
    case SyncMode::NoSync:
        icon = 4;
        break;
    case SyncMode::Inherit:
        return -1; // never the mode in force once the tree is built
    }
    return node.ownMode == SyncMode::Inherit ? icon + 1 : icon;
}

// A pending action's colour wins over presence. Only when there is no action does the colour show
// whether the item exists on the server.
ColorRef ServerColor(ModelAction action, bool exists)
{
    switch (action) {
    case ModelAction::Create:
        return kRowTextCreate;
    case ModelAction::Upload:
        return kRowTextUpload;
    case ModelAction::Delete:
        return kRowTextDelete;
    case ModelAction::None:
        break;
    }
    return exists ? kRowTextBlack : kRowTextMissing;
}

// The rule errors whose file has no usable server name at all; a duplicate name (error 2) is
// a name and shows as one, with the marker.
const char *RuleErrorText(RuleError error)
{
    switch (error) {
    case RuleError::EmptyName:
        return "[Rule Error: The result name is empty]";
    case RuleError::UnusableName:
        return "[Rule Error: The result name is not valid]";
    case RuleError::DirectoryName:
        return "[Rule Error: The result name is the name of a directory]";
    case RuleError::None:
    case RuleError::DuplicateName:
        break;
    }
    return nullptr;
}

// An item left alone because the server holds a link or an entry of unknown type under its
// name: the server side shows why, in place of the name, like a rule error.
const char *ConflictText(ItemConflict conflict)
{
    switch (conflict) {
    case ItemConflict::ServerLink:
        return "[Conflict: a link on the FTP server has this name]";
    case ItemConflict::ServerUnknownType:
        return "[Conflict: an item of unknown type on the FTP server has this name]";
    case ItemConflict::None:
        break;
    }
    return nullptr;
}

// Replaces everything that identifies the item with the error text. It clears the name, icons,
// access marker, size and time, and sets ruleMarker 0.
void ShowAsError(RowDisplayInfo &info, const char *text)
{
    info.kind = RowKind::RuleError;
    info.textColor = kRowTextRuleError;
    info.ruleMarker = 0;
    info.accessMarker = -1;
    info.imageList = RowImageList::None;
    info.itemIcon = -1;
    info.name.clear();
    info.errorText = text;
    info.size = UINT64_MAX;
    info.fileTime = 0;
}

// Steps common to both sides: indent, sync icon and, for a directory, expander and folder.
void FillCommon(const TreeRow &row, RowDisplayInfo &info)
{
    // The row must have a node, because it is dereferenced without a check.
    const ModelNode &node = *row.GetNode();
    info.indent = ComputeRowIndent(row);
    info.syncIcon = SyncIconOf(node, row);
    if (row.IsDirectory()) {
        const auto &directory = static_cast<const DirectoryRow &>(row);
        info.kind = RowKind::Directory;
        // An expanded directory shows 1. A collapsed one shows 0 only when something below would
        // become visible, and 2 when nothing would.
        if (directory.expanded)
            info.expander = 1;
        else
            info.expander = TreeRowModel::HasVisibleChildren(row) ? 0 : 2;
        info.itemIcon = directory.expanded ? kFolderOpen : kFolderClosed;
        info.imageList = RowImageList::Folder;
    }
}

} // namespace

RowDisplayInfo TreeRowModel::GetRowDisplay(PanelSide side, const TreeRow &row,
                                           FileIconIndex *fileIcons) const
{
    // Any side other than Local is painted from the server's view of the row.
    return side == PanelSide::Local ? GetLocalRowDisplay(row, fileIcons)
                                    : GetServerRowDisplay(row, fileIcons);
}

RowDisplayInfo TreeRowModel::GetLocalRowDisplay(const TreeRow &row, FileIconIndex *fileIcons) const
{
    RowDisplayInfo info;
    const ModelNode &node = *row.GetNode();
    // A server-only item still takes a row here, left blank, so both panels keep the same row
    // count and row order.
    if (node.nameState == NameState::ServerOnly)
        return info; // a blank row keeps both panels aligned
    FillCommon(row, info);
    info.name = node.localName;
    if (row.IsDirectory()) {
        // A directory missing locally is drawn grey and gets no size or time.
        info.textColor = node.LocalItem() ? kRowTextBlack : kRowTextMissing;
        return info;
    }
    const auto &file = static_cast<const FileRow &>(row).File();
    info.kind = RowKind::File;
    info.textColor = file.localFile ? kRowTextBlack : kRowTextMissing;
    info.imageList = RowImageList::FileIcons;
    // Without an icon provider the file has no icon (-1), but the FileIcons list is still
    // selected.
    info.itemIcon = fileIcons ? fileIcons->IconIndexOf(node.localName) : -1;
    if (file.localFile) {
        info.size = file.localFile->size;
        info.fileTime = file.localFile->writeTime;
    }
    return info;
}

RowDisplayInfo TreeRowModel::GetServerRowDisplay(const TreeRow &row, FileIconIndex *fileIcons) const
{
    RowDisplayInfo info;
    const ModelNode &node = *row.GetNode();
    // A shadowed node leaves a blank row on the server side, the mirror of ServerOnly on the local
    // side.
    if (node.nameState == NameState::Shadowed)
        return info;
    FillCommon(row, info);
    if (row.IsDirectory()) {
        const auto &directory = static_cast<const DirectoryRow &>(row).Directory();
        const auto &serverDirectory = directory.serverDirectory;
        info.name = node.serverName;
        info.textColor = ServerColor(node.action, serverDirectory != nullptr);
        // The directory's own state is checked after the below marker, so it overrides it. Not
        // accessible (0) beats not listed (2), and both beat something below (1).
        if (directory.inaccessibleBelow)
            info.accessMarker = 1;
        if (serverDirectory) {
            if (serverDirectory->notAccessible)
                info.accessMarker = 0;
            else if (!serverDirectory->listed)
                info.accessMarker = 2;
        }
        if (directory.ruleErrorBelow)
            info.ruleMarker = 1;
        // A conflict replaces the name and clears the markers set just above.
        if (const char *conflictText = ConflictText(node.conflict))
            ShowAsError(info, conflictText);
        return info;
    }
    const auto &file = static_cast<const FileRow &>(row).File();
    // A rule error is checked before a conflict, so it wins when both apply. Indent and sync icon
    // stay, and the name is still empty here.
    if (const char *errorText = RuleErrorText(file.ruleError)) {
        info.kind = RowKind::RuleError;
        info.textColor = kRowTextRuleError;
        info.ruleMarker = 0;
        info.errorText = errorText;
        return info;
    }
    if (const char *conflictText = ConflictText(node.conflict)) {
        ShowAsError(info, conflictText);
        return info;
    }
    info.kind = RowKind::File;
    info.textColor = ServerColor(node.action, file.serverFile != nullptr);
    info.name = node.serverName;
    // A duplicate name still has a usable server name, so it is drawn normally with the rule
    // marker.
    if (file.ruleError == RuleError::DuplicateName)
        info.ruleMarker = 0;
    info.imageList = RowImageList::FileIcons;
    info.itemIcon = fileIcons ? fileIcons->IconIndexOf(node.serverName) : -1;
    if (file.serverFile) {
        info.size = file.serverFile->size;
        // The server side shows effectiveTime, not a raw listing time.
        info.fileTime = file.serverFile->effectiveTime;
    }
    return info;
}

// ReadTextUnit advances pos by one unit; values from kInvalidByteBase upward stand for undecodable
// bytes. For example, a tab (0x09) becomes U+2409 and DEL becomes U+2421, while all other text
// passes through unchanged.
std::string DisplayLineOfName(std::string_view name)
{
    std::string line;
    // This is only a lower bound, because each replacement character takes three bytes in UTF-8.
    line.reserve(name.size());
    size_t pos = 0;
    while (pos < name.size()) {
        const char32_t unit = ReadTextUnit(name, pos);
        if (unit >= kInvalidByteBase)
            AppendUtf8(line, U'\uFFFD');
        else if (unit < 0x20)
            AppendUtf8(line, U'\u2400' + unit);
        else if (unit == 0x7F)
            AppendUtf8(line, U'\u2421');
        else
            AppendUtf8(line, unit);
    }
    return line;
}

} // namespace mirsand
