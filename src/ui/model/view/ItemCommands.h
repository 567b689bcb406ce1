#pragma once

// The display-free rules of the project view's upload and single-item commands: their texts,
// the text of a task failure's error box, the directory a new item goes into, the row selected
// after a command, the child search by exact name, and what a file download's save dialog
// proposes.

#include "engine/tasks/TaskException.h"
#include "ui/model/panels/TreeRowModel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

namespace ItemCommandText {
inline constexpr const char *kErrorCaption = "Error";
inline constexpr const char *kInformationCaption = "Information";
inline constexpr const char *kConfirmationCaption = "Confirmation";

inline constexpr const char *kNoChanges = "There are no changes for uploading.";
inline constexpr const char *kWarningCaption = "Warning";
// The found minutes, then the time correction that undoes them.
inline constexpr const char *kServerClockOff =
    "The FTP server reports file times %d minutes off the moment they were stored (its clock is "
    "off, or its answers are not in UTC). Until the connection is closed its times are read with "
    "that difference. "
    "To keep it, set the time correction to %d minutes in Select FTP Server, or choose Copy file "
    "times.";
inline constexpr const char *kUploadingFiles = "Uploading Files";
inline constexpr const char *kDeletionsKept =
    "These items were not deleted from the FTP server: they appeared on the local disk after the "
    "local directory was read.";
inline constexpr const char *kMoreDeletionsKept = "... and %s more";

inline constexpr const char *kCreateLocalDirectory = "Create Local Directory";
inline constexpr const char *kRenameLocalDirectory = "Rename Local Directory";
inline constexpr const char *kRenameLocalFile = "Rename Local File";
inline constexpr const char *kDeleteLocalDirectory =
    "Delete local directory \"%s\" with all its contents?";
inline constexpr const char *kDeleteLocalFile = "Delete local file \"%s\"?";

inline constexpr const char *kCreateServerDirectory = "Create Directory on the FTP server";
inline constexpr const char *kCreatingServerDirectory = "Creating FTP directory";
inline constexpr const char *kDownload = "Download from FTP Server";
inline constexpr const char *kSelectLocalDirectory = "Select Local Directory Path";
inline constexpr const char *kSelectLocalFile = "Select Local File Path";
inline constexpr const char *kAllFiles = "All Files";
inline constexpr const char *kUploadingFile = "Uploading File on the FTP Server";
inline constexpr const char *kSelectFileForUploading = "Select File for Uploading";
inline constexpr const char *kServerDirectoryExists =
    "A directory with name \"%s\" already exists on the FTP server";
inline constexpr const char *kServerFileExists =
    "A file with name \"%s\" already exists on the FTP server. Overwrite?";
inline constexpr const char *kRenameServerDirectory = "Rename Directory on the FTP Server";
inline constexpr const char *kRenameServerFile = "Rename File on the FTP Server";
inline constexpr const char *kRenamingServerDirectory = "Renaming Directory on the FTP Server";
inline constexpr const char *kRenamingServerFile = "Renaming File on the FTP Server";
inline constexpr const char *kDeletingServerDirectory = "Deleting FTP directory";
inline constexpr const char *kDeletingServerFile = "Deleting FTP file";
inline constexpr const char *kDeleteServerDirectory =
    "Delete directory \"%s\" with all its contents from the FTP server?";
inline constexpr const char *kDeleteServerFile = "Delete file \"%s\" from the FTP server?";
inline constexpr const char *kServerLinkNotDeleted =
    "\"%s\" is a link on the FTP server. Links are never deleted: what a link leads to is not "
    "known to this program.";
inline constexpr const char *kServerUnknownTypeNotDeleted =
    "\"%s\" is an item of unknown type on the FTP server. Such items are never deleted.";
} // namespace ItemCommandText

// The pattern with its one "%s" replaced by the name (taken as it is, never as a pattern; shown
// as by MessageText).
std::string FillName(std::string_view pattern, std::string_view name);

// The error box's text: the message (or the task error's text), then " (<detail>)" when there
// is a detail. A task error code the table does not hold shows as the internal error with the
// code as detail; it never throws. Paths are shown as by MessageText.
std::string TaskErrorBoxText(const TaskFTPException &failure);
std::string TaskErrorBoxText(const TaskLocalMessageException &failure);
// The box's detail below its text: the failure's cause (the server's reply, the TLS library's
// reason, or what went wrong inside the program), shown as by MessageText; empty without one.
std::string TaskErrorBoxDetail(const TaskFTPException &failure);
// The same for a local failure: the system's words ("Permission denied"), when known.
std::string TaskErrorBoxDetail(const TaskLocalMessageException &failure);

// The box after an upload that kept deletions: the message, an empty line, then one server path
// a line; past the first kKeptPathsShown paths one line says how many more there are.
inline constexpr size_t kKeptPathsShown = 20;
std::string KeptDeletionsBoxText(const std::vector<std::string> &serverPaths);

// The first node of [first, last) whose name equals name exactly (case-sensitive, same length);
// last when none does.
template<typename Iterator>
Iterator FindChildByName(Iterator first, Iterator last, std::string_view name)
{
    for (; first != last; ++first) {
        if ((*first)->name == name)
            return first;
    }
    return last;
}

// A directory of the rows: the row and its index among the visible rows, -1 for the root row.
struct TargetDirectory
{
    std::shared_ptr<DirectoryRow> row;
    int index = -1;
};

// Where a create or upload command puts its item, as the selection says: nothing selected, the
// root; a directory, itself; a file, its directory. listFirst: the target is a collapsed
// directory with something to show, which the command expands (listing its server directory
// first when needed) before it asks anything.
struct TargetChoice
{
    TargetDirectory target;
    bool listFirst = false;
};
TargetChoice ChooseTargetDirectory(const TreeRowModel &model);

// A row's parent as a target directory (index -1 for the root row). The row must be visible.
TargetDirectory ParentTarget(const TreeRowModel &model, const TreeRow &row);

// Which name of a child row SelectChildRow compares.
enum class ChildName
{
    Local,          // the comparison node's local name
    Server,         // the comparison node's server name
    LocalItemName,  // the name of the node's local item, which must exist
    ServerItemName, // the name of the node's server item, which must exist
};

struct ChildRowWanted
{
    bool directory = false;
    ChildName compared = ChildName::Local;
    std::string name;
};

// After a command and the rebuild of the rows: takes the target again by its index (the root
// row for -1), expands it first when asked and it is collapsed with something to show, then
// selects the first visible row below it whose parent is the target, of the wanted kind, whose
// compared name equals the name exactly. Returns the selected index, or -1 when none matched
// (the selection is then unchanged; also when the index no longer names a directory row).
int SelectChildRow(TreeRowModel &model, int targetIndex, bool expand, const ChildRowWanted &wanted);

// What a file download's save dialog proposes: the server file's name and its extension. A
// name that cannot stand as one local name (see IsSafeForeignName) proposes nothing, so the
// dialog starts empty and offers only the filter for all files.
struct DownloadProposal
{
    std::string name;
    std::string extension;
};
DownloadProposal ProposeDownloadFile(std::string_view serverName);

// Where a download's picker starts: the local folder of the item's directory, or of the
// nearest directory above it that exists locally; the local root for an item at the top.
std::string DownloadStartFolder(const std::string &localRoot, const ModelNode &item);

} // namespace mirsand
