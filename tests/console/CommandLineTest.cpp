/*
 * Checks how the console's command-line parser classifies argument lists and how the MirsandCli
 * binary reports that decision. Decide feeds each argument to CommandLineParser::Parse in order,
 * then calls Validate, and maps either the thrown CommandLineParserException or the parser's
 * update and list flags to an Outcome. A table of cases compares that outcome and the error text.
 * Other tests run the real binary through RunProgram to check printed lines, exit codes and an
 * empty standard error, make every write to standard output fail, and read the exception's text
 * through WhatOf.
 */
#include "console/CommandLine.h"
#include "support/RunProgram.h"
#include "support/TestPaths.h"
#include "support/WhatOf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

using namespace mirsand;

namespace {

// Usage is what remains when nothing threw and neither update nor list is set, so help keys, no
// arguments, a lone project file and a lone quiet key all land here.
enum class Outcome { Usage, Update, List, Error };

struct ParseResult
{
    Outcome outcome;
    std::string error;
    CommandLineParser parser;
};

// What RunCommandLine decides for these arguments, without running anything.
ParseResult Decide(const std::vector<std::string> &args)
{
    // The message is filled only on the error path, so every non-error case compares its error
    // against "".
    ParseResult r{Outcome::Usage, {}, {}};
    try {
        // Parsing stops at the first argument that throws, which is why {"-x", "-y"} reports only
        // -x.
        for (const std::string &a : args)
            r.parser.Parse(a);
        // Validate runs only after all arguments are parsed, so combination checks and the missing
        // project file see the whole list.
        r.parser.Validate();
    } catch (const CommandLineParserException &e) {
        r.outcome = Outcome::Error;
        r.error = e.Message();
        return r;
    }
    // update is tested before list; the table expects any list that sets both to have thrown
    // "Invalid combination of arguments" in Validate, so this order never chooses between them.
    if (r.parser.update)
        r.outcome = Outcome::Update;
    else if (r.parser.list)
        r.outcome = Outcome::List;
    return r;
}

struct Case
{
    std::vector<std::string> args;
    Outcome outcome;
    std::string error; // the one printed line for Outcome::Error
};

// Each row gives the arguments in order, the expected Outcome and, for Error, the exact message.
// The rows show that keys match regardless of case ("/Update", "-L"), that a repeated key or a
// second project file is reported as unknown, and that empty arguments are expected to change
// nothing.
const std::vector<Case> kCases = {
    {{}, Outcome::Usage, ""},
    {{"-?"}, Outcome::Usage, ""},
    {{"/?"}, Outcome::Usage, ""},
    {{"/H"}, Outcome::Usage, ""},
    {{"-HELP"}, Outcome::Usage, ""},
    {{"-h", "p.mirsand"}, Outcome::Error, "Unknown argument: p.mirsand"},
    {{"-h", "-q"}, Outcome::Error, "Invalid combination of arguments"},
    {{"-u", "-l", "p.mirsand"}, Outcome::Error, "Invalid combination of arguments"},
    {{"-u", "-h"}, Outcome::Error, "Invalid combination of arguments"},
    {{"-u"}, Outcome::Error, "Project file is not defined"},
    {{"-l", "-q"}, Outcome::Error, "Project file is not defined"},
    {{"a.mirsand", "b.mirsand"}, Outcome::Error, "Unknown argument: b.mirsand"},
    {{"-u", "-u", "p"}, Outcome::Error, "Unknown argument: -u"},
    {{"-q", "/quiet"}, Outcome::Error, "Unknown argument: /quiet"},
    {{"/u", "-update", "p"}, Outcome::Error, "Unknown argument: -update"},
    {{"-x"}, Outcome::Error, "Unknown argument: -x"},
    {{"--list", "p"}, Outcome::Error, "Unknown argument: --list"},
    {{"-updat", "p"}, Outcome::Error, "Unknown argument: -updat"},
    {{"-"}, Outcome::Error, "Unknown argument: -"},
    {{"/"}, Outcome::Error, "Unknown argument: /"},
    {{"-x", "-y"}, Outcome::Error, "Unknown argument: -x"},
    {{"", "-u", "", "p.mirsand", ""}, Outcome::Update, ""},
    {{"p.mirsand"}, Outcome::Usage, ""},
    {{"p.mirsand", "-q"}, Outcome::Usage, ""},
    {{"-q"}, Outcome::Usage, ""},
    {{"/Update", "p.mirsand"}, Outcome::Update, ""},
    {{"p.mirsand", "-L"}, Outcome::List, ""},
    {{"-l", "-Q", "p.mirsand"}, Outcome::List, ""},
    // Absolute paths begin with "/": only a key word after "/" makes a key.
    {{"-u", "/home/site/p.mirsand"}, Outcome::Update, ""},
    {{"/list", "/quietly.mirsand"}, Outcome::List, ""},
    {{"/l", "/u"}, Outcome::Error, "Invalid combination of arguments"},
    {{"/srv/a", "/srv/b"}, Outcome::Error, "Unknown argument: /srv/b"},
    {{"-u", "../relative/p.mirsand"}, Outcome::Update, ""},
};

TEST(CommandLineParserTest, DecidesEveryCase)
{
    for (const Case &c : kCases) {
        // Brackets make empty arguments visible in a failure message, e.g. {"", "-u"} prints "[]
        // [-u] ".
        std::string joined;
        for (const std::string &a : c.args)
            joined += "[" + a + "] ";
        const ParseResult r = Decide(c.args);
        EXPECT_EQ(r.outcome, c.outcome) << joined;
        EXPECT_EQ(r.error, c.error) << joined;
    }
}

TEST(CommandLineParserTest, KeepsFlagsAndProjectFileAsTyped)
{
    // The keys may come before and after the project file, and the path keeps its space and its
    // leading "./" unchanged.
    const ParseResult r = Decide({"-q", "./sites/My Site.mirsand", "/U"});
    ASSERT_EQ(r.outcome, Outcome::Update);
    EXPECT_EQ(r.parser.projectFile, "./sites/My Site.mirsand");
    EXPECT_TRUE(r.parser.quiet);
    EXPECT_TRUE(r.parser.update);
    EXPECT_FALSE(r.parser.list);
    EXPECT_FALSE(r.parser.help);
}

// These are the exact usage lines the binary prints, compared one by one after SplitLines.
const std::vector<std::string> kUsage = {
    "Command line:",
    "  MirsandCli [<project_file_name>] [<key>]*",
    "",
    "Keys:",
    "  -?, /?, -h, /h, -help, /help - show this help",
    "  -u, /u, -update, /update - update files on the FTP server",
    "  -l, /l, -list, /list - list required changes on the FTP server",
    "  -q, /q, -quiet, /quiet - quiet mode",
    "",
    "Exit codes:",
    "  0 - ok",
    "  2 - argument error",
    "  3 - process time error",
};

TEST(MirsandCliTest, PrintsUsageAndErrorsWithExitCodes)
{
    struct BinaryCase
    {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> lines;
    };
    const std::vector<BinaryCase> cases = {
        {{}, 0, kUsage},
        {{"/H"}, 0, kUsage},
        {{"site.mirsand", "-q"}, 0, kUsage},
        {{"-x", "-y"}, 2, {"Unknown argument: -x"}},
        {{"-u"}, 2, {"Project file is not defined"}},
        {{"-h", "-q"}, 2, {"Invalid combination of arguments"}},
        {{"-u", "a b.mirsand", "\xC3\xA9t\xC3\xA9.mirsand"}, 2,
         {"Unknown argument: \xC3\xA9t\xC3\xA9.mirsand"}},
    };
    for (const BinaryCase &c : cases) {
        const test::ProgramResult r = test::RunProgram(test::kCliPath, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(test::SplitLines(r.output), c.lines);
        // Every case prints at least one line, and the last one must end with a newline, which the
        // split lines would not show.
        EXPECT_EQ(r.output.back(), '\n');
        EXPECT_EQ(r.errors, "");
    }
}

// Output that cannot be written is a failed run: a script must not read an empty list of
// changes as "nothing to do".
TEST(MirsandCliTest, UnwritableOutputIsAFailure)
{
    // The child sends standard output to /dev/full, where every write fails with ENOSPC, and
    // standard error to /dev/null. Exit codes 100 and 101 mark a failed setup or exec, so neither
    // can be taken for the expected 3.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (full < 0 || null < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
            _exit(100);
        // With a writable output, "-help" prints usage and exits with 0, as the binary cases above
        // show; here the usage cannot be written, so exit code 3 is expected instead.
        execl(test::kCliPath, test::kCliPath, "-help", static_cast<char *>(nullptr));
        _exit(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

// Whatever catches a std::exception reads the parser's message.
TEST(CommandLineParserTest, AFailureSaysItsMessageToAnyCatcher)
{
    // One case fails in Parse and the other in Validate, so the message must come through from
    // both places that throw.
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {{"-bogus"}, "Unknown argument: -bogus"},
        {{"-update", "-list", "p.mirsand"}, "Invalid combination of arguments"},
    };
    for (const auto &[args, text] : cases) {
        EXPECT_EQ(test::WhatOf([&args] {
                      CommandLineParser parser;
                      for (const std::string &a : args)
                          parser.Parse(a);
                      parser.Validate();
                  }),
                  text);
    }
}

} // namespace
