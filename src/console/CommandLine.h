#pragma once

#include "base/ProgramException.h"

#include <string>

namespace mirsand {

// Exit codes of MirsandCli. There is no exit code 1.
inline constexpr int kExitOk = 0;
inline constexpr int kExitArgumentError = 2;
inline constexpr int kExitRunFailure = 3;

// what() is the message.
class CommandLineParserException : public ProgramException
{
public:
    explicit CommandLineParserException(std::string message)
        : m_message(std::move(message))
    {}
    const std::string &Message() const { return m_message; }

private:
    std::string Describe() const override { return m_message; }

    std::string m_message;
};

[[noreturn]] void ThrowUnknownArgument(const std::string &argument);

// The console's command line, filled argument by argument.
class CommandLineParser
{
public:
    void Parse(const std::string &argument);
    void Validate() const;

    std::string projectFile; // exactly as typed, not yet made absolute
    bool update = false;
    bool list = false;
    bool quiet = false;
    bool help = false;
};

void PrintUsage();

// Parses and validates the arguments (argv[0] is the program name) and runs what they ask
// for. Returns the process exit code: 0, 2 or 3.
int RunCommandLine(int argc, const char *const *argv);

} // namespace mirsand
