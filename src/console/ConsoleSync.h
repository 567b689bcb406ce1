#pragma once

// The list and update runs of the console program: read the project, load the local tree and
// (at the same time, on a thread of its own) open the server and load its tree, compare, plan,
// then print the plan (list) or carry it out (update) with one line per step. Every way a run
// can end prints one line (or the lines of the run) and gives exit code 0 or 3; every line is
// printed by the calling thread, which also dispatches the upload's tasks. Nothing local is
// changed and nothing is saved.

#include <memory>
#include <string>
#include <string_view>

namespace mirsand {

class CommandLineParser;
struct Project;

// LoadProjectForConsole, then the trees, the comparison and the plan. Returns 0 or 3; an
// unexpected exception prints "Internal error" and gives 3.
int RunConsoleSync(const CommandLineParser &commandLine, bool listOnly, bool quiet);

// Reads the project file named on the command line (made absolute); a newer format is refused.
// ipv6Host (may be null) receives the server host the file gives as an IPv6 address, which the
// project does not use.
int LoadProjectForConsole(const CommandLineParser &commandLine, std::shared_ptr<Project> &project,
                          std::string *ipv6Host = nullptr);

// Prints the line of a failure that should never happen and gives exit code 3. What went wrong
// (when known) goes to standard error, so the line on standard output stays as scripts know it.
int ReportInternalError(std::string_view cause = {});

} // namespace mirsand
