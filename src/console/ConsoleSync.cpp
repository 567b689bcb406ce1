#include "console/ConsoleSync.h"

#include "base/StopSignal.h"
#include "base/TextHelpers.h"
#include "console/CommandLine.h"
#include "console/ConsoleMessages.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleProgressPrinter.h"
#include "console/PlannedChanges.h"
#include "engine/common/PathHelpers.h"
#include "engine/compare/SyncActions.h"
#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/server/SyncScope.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/PoolOpening.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/trees/TreeNodes.h"
#include "engine/upload/UploadJob.h"
#include "ftp/FTPSessionPool.h"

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

// What an exception that reached the top says about itself.
std::string DescribeCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

void PrintLocalError(const TaskLocalMessageException &error)
{
    std::string line = error.message;
    if (!error.path.empty())
        line += ": " + error.path;
    PrintLine(line);
}

// Closes the pool's sessions (QUIT) however the server part ends; the pool itself goes with
// the last reference.
class PoolCloser
{
public:
    explicit PoolCloser(std::shared_ptr<FTPSessionPool> pool)
        : pool_(std::move(pool))
    {}
    ~PoolCloser()
    {
        try {
            pool_->CloseAll();
        } catch (...) {
            // Closing only says goodbye (QUIT); the run's outcome is already decided.
        }
    }
    PoolCloser(const PoolCloser &) = delete;
    PoolCloser &operator=(const PoolCloser &) = delete;

private:
    std::shared_ptr<FTPSessionPool> pool_;
};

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
    case ProjectReadWarning::Kind::UnknownDirectoryMode:
        return FormatString(messages::kUnknownDirectoryMode, file, value, name, used);
    case ProjectReadWarning::Kind::UnknownFileMode:
        return FormatString(messages::kUnknownFileMode, file, value, name, used);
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

int LoadProjectForConsole(const CommandLineParser &commandLine, std::shared_ptr<Project> &project)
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
    } catch (const ProjectReadFileParseErrorException &) {
        PrintLine(FormatString(messages::kFileParseError, typed.c_str()));
        return kExitRunFailure;
    } catch (const ProjectReadVersionErrorException &error) {
        PrintLine(FormatString(messages::kNewerVersion, FormatVersion(error.version).c_str()));
        return kExitRunFailure;
    }
    // Without a callback nothing can decline the file, so an empty result is no outcome a
    // user can meet.
    if (!project)
        return ReportInternalError();
    for (const ProjectReadWarning &warning : warnings)
        PrintWarning(ProjectReadWarningText(typed, warning));
    return kExitOk;
}

int LoadLocalTreeForConsole(const Project &project, bool quiet,
                            std::shared_ptr<LocalDirectoryNode> &localRoot)
{
    const std::string &rootPath = project.settings.localRoot;
    if (rootPath.empty()) {
        PrintLine(messages::kLocalRootNotDefined);
        return kExitRunFailure;
    }
    if (!quiet)
        PrintLine(messages::kLoadingLocal);

    StopSignal stopSignal; // nothing raises it: the console has no cancel
    LocalTreeLoader loader;
    loader.stopSignal = &stopSignal;
    loader.rootPath = rootPath;
    try {
        localRoot = loader.Load();
    } catch (const TaskLocalMessageException &error) {
        PrintLocalError(error);
        return kExitRunFailure;
    }
    return kExitOk;
}

int RunFTPForConsole(const std::shared_ptr<Project> &project,
                     const std::shared_ptr<LocalDirectoryNode> &localRoot, bool quiet,
                     bool listOnly)
{
    const ProjectSettings &settings = project->settings;
    if (settings.hostName.empty()) {
        PrintLine(messages::kHostNotDefined);
        return kExitRunFailure;
    }
    if (!quiet)
        PrintLine(messages::kLoadingServer);

    // An empty server root is the server's root directory: every path below it stays absolute.
    const std::string serverRoot = NormalizeServerPath(settings.remoteRoot);

    StopSignal stopSignal; // nothing raises it but the first task failure
    // No log sink and no state listener: the console keeps no session log.
    const std::shared_ptr<FTPSessionPool> pool = FTPSessionPool::Create(&stopSignal, nullptr);
    try {
        PoolCloser closer(pool);

        OpenSessionPool(*pool, settings, CurrentProgramSettings(), nullptr);
        const std::shared_ptr<ServerTimeInfo> timeInfo = CheckServerTime(*pool, settings);

        const std::shared_ptr<ServerDirectoryNode> serverTreeRoot = MakeServerDirectoryNode();
        const auto scope = std::make_shared<const SyncScope>(project);
        ServerTreeLoadJob(pool, timeInfo, {serverTreeRoot}, scope, serverRoot, serverTreeRoot,
                          nullptr)
            .Run();

        const FileRules rules(project->excludePatterns, project->renameRules);
        const std::shared_ptr<DirectoryModelNode> comparisonRoot = BuildSyncModel(
            timeInfo->copyFileTimes, project->syncProperties, rules, localRoot, serverTreeRoot);
        const std::shared_ptr<DirectoryPlanItem> plan = BuildUploadPlan(comparisonRoot);

        // Items the program leaves for the user to settle: shown by every run (also a quiet
        // one), before what it does. The rest goes on; an update that left any ends with 3,
        // a list run (which changes nothing anyway) with 0.
        const std::vector<std::shared_ptr<ModelNode>> conflicts = CollectConflicts(*comparisonRoot);
        PrintConflicts(serverRoot, conflicts);
        const int outcome = conflicts.empty() || listOnly ? kExitOk : kExitRunFailure;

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
        UploadJob job(pool, timeInfo, serverRoot, settings.localRoot, plan,
                      quiet ? nullptr : &printer, false);
        job.Run();
        PrintLine(messages::kUpdateCompleted);
        return outcome;
    } catch (const TaskFTPException &error) {
        PrintTaskError(error);
        return kExitRunFailure;
    } catch (const TaskLocalMessageException &error) {
        PrintLocalError(error);
        return kExitRunFailure;
    }
}

int RunConsoleSync(const CommandLineParser &commandLine, bool listOnly, bool quiet)
{
    try {
        std::shared_ptr<Project> project;
        if (const int result = LoadProjectForConsole(commandLine, project); result != kExitOk)
            return result;
        std::shared_ptr<LocalDirectoryNode> localRoot;
        if (const int result = LoadLocalTreeForConsole(*project, quiet, localRoot);
            result != kExitOk)
            return result;
        return RunFTPForConsole(project, localRoot, quiet, listOnly);
    } catch (...) {
        // Every failure the run expects is reported above; anything else (out of memory, a
        // fault in the program) still ends with a line and an exit code, never a crash.
        return ReportInternalError(DescribeCurrentException());
    }
}

} // namespace mirsand
