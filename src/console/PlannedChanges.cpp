/*
 * Prints the console lines that describe an update: the planned deletions and uploads, conflicts,
 * rename-rule errors and kept deletions. Each line names the item by its full path. The deletion
 * and upload printers walk the plan tree recursively and read each item's action from its model
 * node. Kept deletions are filtered through a set the caller owns, so a path is said once even
 * when the same update runs more than once.
 */
#include "console/PlannedChanges.h"

#include "base/TextHelpers.h"
#include "console/ConsoleMessages.h"
#include "console/ConsoleOutput.h"
#include "engine/common/PathHelpers.h"
#include "engine/trees/TreeNodePaths.h"
#include "engine/upload/UploadJob.h"

namespace mirsand {
namespace {

std::string FullServerPath(const std::string &serverRoot, const PlanItem &item)
{
    return JoinServerPath(serverRoot, ServerPathOfModelNode(*item.modelNode));
}

ModelAction ActionOf(const PlanItem &item)
{
    return item.modelNode->action;
}

} // namespace

void PrintPlannedDeletions(const std::string &serverRoot, const DirectoryPlanItem &item)
{
    for (const auto &directory : item.subdirectories) {
        // Recursing before printing this directory's own line puts nested deletions first, so a
        // directory's line follows the lines of everything inside it.
        PrintPlannedDeletions(serverRoot, *directory);
        if (ActionOf(*directory) == ModelAction::Delete)
            PrintLine(FormatString(console_messages::kDeletingDirectory,
                                   FullServerPath(serverRoot, *directory).c_str()));
    }
    // A directory's files are named after all the lines of its subdirectories.
    for (const auto &file : item.files) {
        if (ActionOf(*file) == ModelAction::Delete)
            PrintLine(FormatString(console_messages::kDeletingFile,
                                   FullServerPath(serverRoot, *file).c_str()));
    }
}

void PrintPlannedUploads(const std::string &serverRoot, const DirectoryPlanItem &item)
{
    for (const auto &directory : item.subdirectories) {
        if (ActionOf(*directory) == ModelAction::Create)
            PrintLine(FormatString(console_messages::kCreatingDirectory,
                                   FullServerPath(serverRoot, *directory).c_str()));
        // Recursing after the directory's own line makes a created directory appear before
        // anything created inside it.
        PrintPlannedUploads(serverRoot, *directory);
    }
    for (const auto &file : item.files) {
        const ModelAction action = ActionOf(*file);
        // Create and Upload both print the upload line; every other action prints nothing here.
        if (action == ModelAction::Create || action == ModelAction::Upload)
            PrintLine(FormatString(console_messages::kUploadingFile,
                                   FullServerPath(serverRoot, *file).c_str()));
    }
}

void PrintConflicts(const std::string &serverRoot,
                    const std::vector<std::shared_ptr<ModelNode>> &conflicts)
{
    for (const auto &node : conflicts) {
        // Any conflict other than ServerLink gets the unknown-type text.
        const char *format = node->conflict == ItemConflict::ServerLink
                                 ? console_messages::kLinkConflict
                                 : console_messages::kUnknownTypeConflict;
        PrintLine(
            FormatString(format, JoinServerPath(serverRoot, ServerPathOfModelNode(*node)).c_str()));
    }
}

void PrintRuleErrors(const std::string &localRoot,
                     const std::vector<std::shared_ptr<FileModelNode>> &errors)
{
    for (const auto &file : errors) {
        const std::string path = JoinPath(localRoot, LocalPathOfTreeNode(*file->localFile));
        const char *format = nullptr;
        switch (file->ruleError) {
        case RuleError::UnusableName:
            format = console_messages::kRuleErrorUnusableName;
            break;
        case RuleError::DuplicateName:
            format = console_messages::kRuleErrorDuplicateName;
            break;
        case RuleError::DirectoryName:
            format = console_messages::kRuleErrorDirectoryName;
            break;
        case RuleError::EmptyName:
        case RuleError::None:
            break;
        }
        // EmptyName and None leave format null, so the line uses the empty-name text with the
        // local path alone and no server name.
        PrintLine(format ? FormatString(format, path.c_str(), file->serverName.c_str())
                         : FormatString(console_messages::kRuleErrorEmptyName, path.c_str()));
    }
}

void PrintKeptDeletions(const std::string &serverRoot, const DirectoryPlanItem &plan,
                        std::set<std::string> &said)
{
    for (const auto &item : CollectKeptDeletions(plan)) {
        const std::string path = FullServerPath(serverRoot, *item);
        // insert reports false for a path already in the set, so a path printed by an earlier run
        // of the same update is not repeated by a later one.
        if (said.insert(path).second)
            PrintLine(FormatString(console_messages::kLocalItemConflict, path.c_str()));
    }
}

} // namespace mirsand
