#pragma once

// The list and update runs of the console program: read the project, load the local tree,
// open the server, load the server tree, compare, plan, then print the plan (list) or carry
// it out (update) with one line per step. Every way a run can end prints one line (or the
// lines of the run) and gives exit code 0 or 3. Everything runs on the calling thread, which
// is also the task queues' dispatcher. Nothing local is changed and nothing is saved.

#include <memory>
#include <string_view>

namespace mirsand {

class CommandLineParser;
struct LocalDirectoryNode;
struct Project;

// LoadProjectForConsole, LoadLocalTreeForConsole, RunFTPForConsole, each only when the one
// before returned 0. Returns 0 or 3; an unexpected exception prints "Internal error" and
// gives 3.
int RunConsoleSync(const CommandLineParser &commandLine, bool listOnly, bool quiet);

// Reads the project file named on the command line (made absolute); a newer format is refused.
int LoadProjectForConsole(const CommandLineParser &commandLine, std::shared_ptr<Project> &project);

int LoadLocalTreeForConsole(const Project &project, bool quiet,
                            std::shared_ptr<LocalDirectoryNode> &localRoot);

int RunFTPForConsole(const std::shared_ptr<Project> &project,
                     const std::shared_ptr<LocalDirectoryNode> &localRoot, bool quiet,
                     bool listOnly);

// Prints the line of a failure that should never happen and gives exit code 3. What went wrong
// (when known) goes to standard error, so the line on standard output stays as scripts know it.
int ReportInternalError(std::string_view cause = {});

} // namespace mirsand
