#include "console/ConsoleSync.h"

#include "base/StopSignal.h"
#include "base/TextHelpers.h"
#include "console/CommandLine.h"
#include "console/ConsoleMessages.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleProgressPrinter.h"
#include "console/PlannedChanges.h"
#include "engine/common/PathHelpers.h"
#include "engine/compare/RefusedDirectories.h"
#include "engine/compare/SyncActions.h"
#include "engine/compare/SyncModel.h"
#include "engine/compare/UnmatchedSyncPaths.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/SyncScope.h"
#include "engine/session/ServerSession.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/trees/ProjectFileInTree.h"
#include "engine/trees/TreeNodes.h"
#include "engine/upload/UploadJob.h"

#include <exception>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace mirsand {
namespace {

namespace messages = console_messages;

// "File is not accessed: /site/a.txt, 550 Permission denied", "Secure connection error:
// certificate has expired": the line as it always was, then the cause when there is one. An
// internal error keeps its line alone; what went wrong goes to standard error.
void PrintTaskError(const TaskFTPException &error)
{
    if (error.code == kTaskErrorInternal) {
        ReportInternalError(error.cause);
        return;
    }
    std::string line = LookupTaskError(error.code);
    if (!error.detail.empty())
        line += ": " + error.detail;
    if (!error.cause.empty())
        line += (error.detail.empty() ? ": " : ", ") + error.cause;
    PrintLine(line);
}

// "No access directory: /home/ann/site/media, link to /disk/media: No such file or directory".
void PrintLocalError(const TaskLocalMessageException &error)
{
    std::string line = error.message;
    if (!error.path.empty())
        line += ": " + error.path;
    if (!error.cause.empty())
        line += (error.path.empty() ? ": " : ", ") + error.cause;
    PrintLine(line);
}

// The server side of a run up to its loaded tree: opening the server session and listing the
// tree in the sync scope. It needs nothing of the local tree, so it runs on a thread of its own
// while the calling thread walks the local tree. It prints nothing: what it throws is kept for
// Finish, so that a failure is reported only after the local walk succeeded, in the order of the
// run's lines.
class ServerTreeLoad
{
public:
    ServerTreeLoad(const std::shared_ptr<Project> &project, std::string serverRoot)
        // No log sink and no listener: the console keeps no session log.
        : session_(project, &stopSignal_, nullptr)
    {
        // Everything the thread reads is made here, before it starts; the project is only read
        // while it runs.
        thread_ = std::thread(&ServerTreeLoad::Load, this,
                              std::make_shared<const SyncScope>(project), std::move(serverRoot));
    }

    // A load still running (the local walk failed) is stopped and waited for, then the pool's
    // sessions are closed (QUIT): nothing of the server side outlives the run.
    ~ServerTreeLoad()
    {
        if (thread_.joinable()) {
            stopSignal_.Set();
            thread_.join();
        }
        try {
            session_.CloseAll();
        } catch (...) {
            // Closing only says goodbye (QUIT); the run's outcome is already decided.
        }
    }
    ServerTreeLoad(const ServerTreeLoad &) = delete;
    ServerTreeLoad &operator=(const ServerTreeLoad &) = delete;

    // Waits for the load to end; throws what it threw.
    void Finish()
    {
        thread_.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

    // After Finish. The pool's stop signal is raised by nothing else but a task failure.
    ServerSession &Session() { return session_; }
    const std::shared_ptr<ServerDirectoryNode> &Root() const { return root_; }
    bool NamesLookUtf8() const { return namesLookUtf8_; }

private:
    void Load(const std::shared_ptr<const SyncScope> &scope, const std::string &serverRoot)
    {
        try {
            session_.EnsureOpen(nullptr);
            root_ = session_.LoadTree(scope, serverRoot, nullptr);
            namesLookUtf8_ = session_.NamesLookUtf8(*root_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    StopSignal stopSignal_; // before the session, whose pool watches it
    ServerSession session_;
    // Written by the thread, read after it was joined.
    std::shared_ptr<ServerDirectoryNode> root_;
    bool namesLookUtf8_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: started when everything it uses exists
};

// The local tree, without the folders the sync modes leave out; throws
// TaskLocalMessageException. Nothing raises its stop signal: the console has no cancel.
std::shared_ptr<LocalDirectoryNode> LoadLocalTree(const std::shared_ptr<Project> &project)
{
    StopSignal stopSignal;
    const SyncScope scope(project);
    LocalTreeLoader loader;
    loader.stopSignal = &stopSignal;
    loader.rootPath = project->settings.localRoot;
    loader.scope = &scope;
    return loader.Load();
}

// A server folder that refused its listing and inside which something could have to change
// fails the run before anything is sent: its contents are unknown, so the server could not be
// made equal to the local tree. Its sync mode (no-sync) keeps it out of the listing instead.
void CheckRefusedDirectories(const std::string &serverRoot, const Project &project,
                             const std::shared_ptr<DirectoryModelNode> &comparisonRoot)
{
    const std::vector<std::shared_ptr<DirectoryModelNode>> refused =
        FindRefusedDirectories(comparisonRoot, project.syncProperties);
    if (refused.empty())
        return;
    const DirectoryModelNode &first = *refused.front();
    TaskFTPException failure(kTaskErrorDirectoryNotAccessed,
                             JoinServerPath(serverRoot, ServerPathOfModelNode(first)));
    failure.cause = first.serverDirectory->refusal;
    throw failure;
}

// A sync-mode entry that names nothing applies to nothing: said once per entry and run, so that
// a slip in a path does not silently leave a folder unprotected.
void WarnUnmatchedSyncPaths(const std::string &typedPath, const Project &project,
                            const std::shared_ptr<LocalDirectoryNode> &localRoot,
                            const std::shared_ptr<ServerDirectoryNode> &serverRoot)
{
    for (const UnmatchedSyncPath &entry :
         FindUnmatchedSyncPaths(project.syncProperties, localRoot, serverRoot)) {
        PrintWarning(FormatString(entry.directory ? messages::kUnmatchedDirectoryMode
                                                  : messages::kUnmatchedFileMode,
                                  typedPath.c_str(), entry.path.c_str()));
    }
}

// Both trees, then the comparison and the plan, printed (list) or carried out (update).
int SyncWithServer(const std::string &typedPath, const std::shared_ptr<Project> &project,
                   const std::string &ipv6Host, bool quiet, bool listOnly)
{
    const ProjectSettings &settings = project->settings;
    if (settings.localRoot.empty()) {
        PrintLine(messages::kLocalRootNotDefined);
        return kExitRunFailure;
    }
    if (!quiet)
        PrintLine(messages::kLoadingLocal);

    // An empty server root is the server's root directory: every path below it stays absolute.
    const std::string serverRoot = NormalizeServerPath(settings.remoteRoot);
    try {
        std::optional<ServerTreeLoad> server;
        if (!settings.hostName.empty())
            server.emplace(project, serverRoot);
        std::shared_ptr<LocalDirectoryNode> localRoot;
        try {
            localRoot = LoadLocalTree(project);
        } catch (const TaskLocalMessageException &error) {
            // Printed at once; the server side is then stopped and its sessions closed (a reply
            // it is waiting for still gets the stop's grace of a few seconds).
            PrintLocalError(error);
            return kExitRunFailure;
        }

        if (!server) {
            PrintLine(ipv6Host.empty() ? messages::kHostNotDefined
                                       : FormatString(messages::kHostIsIpv6, ipv6Host.c_str()));
            return kExitRunFailure;
        }
        if (!quiet)
            PrintLine(messages::kLoadingServer);
        server->Finish();
        ServerSession &session = server->Session();
        WarnUnmatchedSyncPaths(typedPath, *project, localRoot, server->Root());
        // Said once per run, when the server first refused a connection the project asks for.
        bool loweredSaid = false;
        const auto sayLowered = [&] {
            const std::string refusal = session.RefusalLine();
            if (loweredSaid || refusal.empty())
                return;
            loweredSaid = true;
            PrintWarning(FormatString(messages::kConnectionsLowered, refusal.c_str(),
                                      static_cast<unsigned>(session.SlotCount())));
        };
        sayLowered();
        // Said once, before the plan built from names that were probably misread.
        if (server->NamesLookUtf8())
            PrintWarning(messages::kServerNamesLookUtf8);

        // The project file holds the server's login: inside the local tree it is left out, and
        // the run says so once.
        const std::vector<std::string> projectFiles =
            FindProjectFileInLocalTree(project->filePath, settings.localRoot, *localRoot);
        if (!projectFiles.empty())
            PrintWarning(FormatString(messages::kProjectFileLeftOut, typedPath.c_str()));

        const FileRules rules(project->excludePatterns, project->renameRules);
        const std::shared_ptr<DirectoryModelNode> comparisonRoot =
            BuildSyncModel(session.TimeInfo()->copyFileTimes, project->syncProperties, rules,
                           localRoot, server->Root(), projectFiles);
        CheckRefusedDirectories(serverRoot, *project, comparisonRoot);
        const std::shared_ptr<DirectoryPlanItem> plan = BuildUploadPlan(comparisonRoot);

        // Items the program leaves for the user to settle: shown by every run (also a quiet
        // one), before what it does. The rest goes on; an update that left any ends with 3,
        // a list run (which changes nothing anyway) with 0.
        const std::vector<std::shared_ptr<ModelNode>> conflicts = CollectConflicts(*comparisonRoot);
        PrintConflicts(serverRoot, conflicts);
        const int outcome = conflicts.empty() || listOnly ? kExitOk : kExitRunFailure;

        // A file whose rename rule gives no usable name is never sent, while its server copy
        // under the old name looks server-only and would be deleted: the plan is not what the
        // user meant, so nothing of it is done (a list run shows nothing of it either).
        const std::vector<std::shared_ptr<FileModelNode>> ruleErrors =
            CollectRuleErrors(*comparisonRoot);
        if (!ruleErrors.empty()) {
            PrintRuleErrors(settings.localRoot, ruleErrors);
            PrintLine(FormatString(messages::kRuleErrorsStopUpdate, typedPath.c_str()));
            return listOnly ? outcome : kExitRunFailure;
        }

        if (!plan) {
            PrintLine(messages::kNoChanges);
            return outcome;
        }
        if (listOnly) {
            PrintPlannedDeletions(serverRoot, *plan);
            PrintPlannedUploads(serverRoot, *plan);
            return outcome;
        }

        ConsoleProgressPrinter printer;
        ProgressObserver *observer = quiet ? nullptr : &printer;
        const std::shared_ptr<ServerTimeInfo> &timeInfo = session.TimeInfo();
        // Deletions a run kept on the server (their local items appeared after the local tree
        // was read) are said after it, also before its failure, each path once.
        std::set<std::string> kept;
        const auto run = [&](const std::shared_ptr<DirectoryPlanItem> &items) {
            try {
                UploadJob(session.Pool(), timeInfo, serverRoot, settings.localRoot, items, observer,
                          false)
                    .Run();
            } catch (...) {
                PrintKeptDeletions(serverRoot, *items, kept);
                throw;
            }
            PrintKeptDeletions(serverRoot, *items, kept);
            if (timeInfo->copyFileTimes) {
                for (const auto &file : CollectTimesNotCopied(*items))
                    PrintWarning(FormatString(
                        messages::kTimeNotCopied,
                        JoinServerPath(serverRoot, ServerPathOfModelNode(*file->modelNode))
                            .c_str()));
            }
        };
        const int32_t differenceBefore = session.ClockDifference();
        run(plan);
        const ServerClockFinding clock = session.ClockFoundOffSince(differenceBefore);
        if (clock.minutes != 0) {
            // The comparison read the server's times off by that much: a same-size edit may
            // have looked older than its server copy. Compared again with the difference, the
            // rest of the changes go out in this run.
            PrintWarning(FormatString(messages::kServerClockOff, clock.minutes, clock.correction,
                                      typedPath.c_str()));
            const std::shared_ptr<ServerDirectoryNode> relisted =
                session.LoadTree(std::make_shared<const SyncScope>(project), serverRoot, nullptr);
            const std::shared_ptr<DirectoryPlanItem> rest =
                BuildUploadPlan(BuildSyncModel(timeInfo->copyFileTimes, project->syncProperties,
                                               rules, localRoot, relisted, projectFiles));
            if (rest)
                run(rest);
        }
        sayLowered();
        PrintLine(messages::kUpdateCompleted);
        // A kept deletion leaves the server unequal to the local tree: like a conflict, it is
        // reported and the run ends with 3.
        return kept.empty() ? outcome : kExitRunFailure;
    } catch (const TaskFTPException &error) {
        PrintTaskError(error);
        return kExitRunFailure;
    } catch (const TaskLocalMessageException &error) {
        PrintLocalError(error);
        return kExitRunFailure;
    }
}

std::string ProjectReadWarningText(const std::string &path, const ProjectReadWarning &warning)
{
    const char *file = path.c_str();
    const char *name = warning.name.c_str();
    const char *value = warning.value.c_str();
    const char *used = warning.used.c_str();
    switch (warning.kind) {
    case ProjectReadWarning::Kind::UnknownSetting:
        return FormatString(messages::kUnknownSetting, file, name);
    case ProjectReadWarning::Kind::UnknownValue:
        return FormatString(messages::kUnknownSettingValue, file, value, name, used);
    case ProjectReadWarning::Kind::Ipv6ServerHost:
        // Said in place of "FTP server is not defined" (SyncWithServer).
        return {};
    }
    return {};
}

} // namespace

int ReportInternalError(std::string_view cause)
{
    PrintLine(LookupTaskError(kTaskErrorInternal));
    if (!cause.empty())
        PrintErrorLine(cause);
    return kExitRunFailure;
}

int LoadProjectForConsole(const CommandLineParser &commandLine, std::shared_ptr<Project> &project,
                          std::string *ipv6Host)
{
    const std::string &typed = commandLine.projectFile;
    ProjectReadWarnings warnings;
    try {
        // No callback: a file from a newer program is refused rather than asked about.
        project = LoadProject(nullptr, GetFullPath(typed), &warnings);
    } catch (const ProjectReadMSXMLParserErrorException &) {
        PrintLine(messages::kParserError);
        return kExitRunFailure;
    } catch (const ProjectReadFileReadErrorException &) {
        PrintLine(FormatString(messages::kFileReadError, typed.c_str()));
        return kExitRunFailure;
    } catch (const ProjectReadFileParseErrorException &error) {
        PrintLine(FileParseErrorText(typed, error));
        return kExitRunFailure;
    } catch (const ProjectReadVersionErrorException &error) {
        PrintLine(FormatString(messages::kNewerVersion, FormatVersion(error.version).c_str()));
        return kExitRunFailure;
    }
    // Without a callback nothing can decline the file, so an empty result is no outcome a
    // user can meet.
    if (!project)
        return ReportInternalError();
    for (const ProjectReadWarning &warning : warnings) {
        if (warning.kind == ProjectReadWarning::Kind::Ipv6ServerHost) {
            if (ipv6Host)
                *ipv6Host = warning.value;
            continue;
        }
        PrintWarning(ProjectReadWarningText(typed, warning));
    }
    return kExitOk;
}

int RunConsoleSync(const CommandLineParser &commandLine, bool listOnly, bool quiet)
{
    try {
        std::shared_ptr<Project> project;
        std::string ipv6Host;
        if (const int result = LoadProjectForConsole(commandLine, project, &ipv6Host);
            result != kExitOk)
            return result;
        return SyncWithServer(commandLine.projectFile, project, ipv6Host, quiet, listOnly);
    } catch (...) {
        // Every failure the run expects is reported above; anything else (out of memory, a
        // fault in the program) still ends with a line and an exit code, never a crash.
        return ReportInternalError(CurrentExceptionText());
    }
}

} // namespace mirsand
