#pragma once

#include <string>
#include <vector>

namespace mirsand::test {

struct ProgramResult
{
    int exitCode = -1;     // -1 when the program did not exit normally
    std::string output;    // standard output
    std::string errors;    // standard error
};

// Runs a program with exactly these arguments (no shell) and waits for it, with standard input
// closed. extraEnvironment holds "NAME=value" entries added to this process's environment.
ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &arguments,
                         const std::vector<std::string> &extraEnvironment = {});

// This process's environment with the "NAME=value" entries of extraEnvironment added or replacing
// those of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &extraEnvironment);

// Splits output into lines on "\n"; a final line without "\n" is kept too.
std::vector<std::string> SplitLines(const std::string &text);

} // namespace mirsand::test
