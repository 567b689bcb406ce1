/*
 * Turns the console arguments into flags and a project file name, then starts the run they ask
 * for. RunCommandLine passes each argument to CommandLineParser::Parse, which fills the parser's
 * fields and throws CommandLineParserException on an unknown or repeated argument. Validate then
 * checks the combination as a whole. Any such exception prints its message and ends with exit code
 * 2; update and list runs go to RunConsoleSync, and otherwise the usage text is printed.
 */
#include "console/CommandLine.h"

#include "console/ConsoleOutput.h"
#include "console/ConsoleSync.h"

#include <array>
#include <string_view>

namespace mirsand {
namespace {

enum class KeyFlag
{
    Update,
    List,
    Quiet,
    Help
};

struct KeyWord
{
    std::string_view word;
    KeyFlag flag;
};

// Keys are matched whole (no prefixes beyond these short forms), in this order.
constexpr std::array<KeyWord, 9> kKeyWords = {{
    {"u", KeyFlag::Update},
    {"update", KeyFlag::Update},
    {"l", KeyFlag::List},
    {"list", KeyFlag::List},
    {"q", KeyFlag::Quiet},
    {"quiet", KeyFlag::Quiet},
    {"h", KeyFlag::Help},
    {"help", KeyFlag::Help},
    {"?", KeyFlag::Help},
}};

// Folds ASCII letters only, so "/HELP" and "-Q" match while non-ASCII letters must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

const KeyWord *FindKeyWord(std::string_view keyText)
{
    for (const KeyWord &key : kKeyWords) {
        if (EqualsIgnoringAsciiCase(keyText, key.word))
            return &key;
    }
    return nullptr;
}

constexpr std::array<std::string_view, 13> kUsage = {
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

} // namespace

void ThrowUnknownArgument(const std::string &argument)
{
    throw CommandLineParserException("Unknown argument: " + argument);
}

void CommandLineParser::Parse(const std::string &argument)
{
    // An empty argument is ignored, neither a key nor a project file.
    if (argument.empty())
        return;

    // Absolute paths begin with "/" here, so "/" introduces a key only when a key word follows;
    // "-" always introduces a key. A bare "/" is still an unknown key.
    const char first = argument[0];
    const std::string_view keyText = std::string_view(argument).substr(1);
    const KeyWord *key = nullptr;
    bool isKey = false;
    // After "-", a word that is not a key is an error; after "/", a word that is not a key makes
    // the argument a path, so "/home/p.ini" becomes the project file while "/Q" is the quiet key.
    if (first == '-') {
        isKey = true;
        key = FindKeyWord(keyText);
    } else if (first == '/') {
        key = FindKeyWord(keyText);
        isKey = key != nullptr || keyText.empty();
    }

    if (isKey) {
        if (key == nullptr)
            ThrowUnknownArgument(argument);
        bool *flag = nullptr;
        switch (key->flag) {
        case KeyFlag::Update:
            flag = &update;
            break;
        case KeyFlag::List:
            flag = &list;
            break;
        case KeyFlag::Quiet:
            flag = &quiet;
            break;
        case KeyFlag::Help:
            flag = &help;
            break;
        }
        // A key given twice, even in different spellings such as "-u" and "/update", is rejected
        // as unknown.
        if (*flag)
            ThrowUnknownArgument(argument);
        *flag = true;
        return;
    }

    // Only one project file is allowed: a second argument that is not a key is reported as
    // unknown.
    if (!projectFile.empty())
        ThrowUnknownArgument(argument);
    projectFile = argument;
}

void CommandLineParser::Validate() const
{
    // Allows at most one of update, list and help, while quiet may join update or list. No key at
    // all passes, and so does a project file alone; both lead to the usage text.
    if (int(update) + int(list) + int(help) > 1)
        throw CommandLineParserException("Invalid combination of arguments");
    if ((update || list) && projectFile.empty())
        throw CommandLineParserException("Project file is not defined");
    if (help && !projectFile.empty())
        ThrowUnknownArgument(projectFile);
    if (help && quiet)
        throw CommandLineParserException("Invalid combination of arguments");
}

void PrintUsage()
{
    for (std::string_view line : kUsage)
        PrintLine(line);
}

int RunCommandLine(int argc, const char *const *argv)
{
    CommandLineParser parser;
    try {
        for (int i = 1; i < argc; ++i)
            parser.Parse(argv[i]);
        parser.Validate();
    } catch (const CommandLineParserException &e) {
        PrintLine(e.Message());
        return kExitArgumentError;
    }

    // Update passes false and list passes true as the second argument of RunConsoleSync, whose
    // result becomes the exit code.
    if (parser.update)
        return RunConsoleSync(parser, false, parser.quiet);
    if (parser.list)
        return RunConsoleSync(parser, true, parser.quiet);
    PrintUsage();
    return kExitOk;
}

} // namespace mirsand
