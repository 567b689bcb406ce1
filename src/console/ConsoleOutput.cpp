#include "console/ConsoleOutput.h"

#include "base/TextHelpers.h"

#include <cstdio>

namespace mirsand {

std::string ConsoleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        char32_t codePoint = 0;
        const bool valid = DecodeUtf8(text, pos, codePoint);
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (!valid || control)
            out += '?';
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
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
