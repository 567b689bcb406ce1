/*
 * Writes lines to the standard streams. Each line goes through ConsoleText, gets "\n", and is
 * written with one fwrite and then flushed. PrintWarning repeats WriteLine's steps on standard
 * error.
 */
#include "console/ConsoleOutput.h"

#include "base/PrintableText.h"

#include <cstdio>

namespace mirsand {

std::string ConsoleText(std::string_view text)
{
    return PrintableText(text);
}

namespace {

void WriteLine(std::FILE *stream, std::string_view line)
{
    std::string text = ConsoleText(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

void PrintLine(std::string_view line)
{
    WriteLine(stdout, line);
}

void PrintErrorLine(std::string_view line)
{
    WriteLine(stderr, line);
}

void PrintWarning(std::string_view line)
{
    std::string text = ConsoleText(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace mirsand
