#pragma once

#include <string>
#include <string_view>

namespace mirsand {

// Writes one line of console output: UTF-8 on standard output, "\n", flushed at once so that
// lines from a scheduler's log appear in order with other programs' output. The line passes
// through ConsoleText first.
void PrintLine(std::string_view line);
// The same on standard error.
void PrintErrorLine(std::string_view line);

// Writes one warning line to standard error, in the form of PrintLine. Warnings never go to
// standard output, whose lines scripts read as the run's outcome.
void PrintWarning(std::string_view line);

// The text as it may stand inside one output line. Paths come from the local disk and from the
// server: a name may hold a line break (which would forge a line of its own in a script's log),
// other control characters, or bytes that are not UTF-8. Each control character (C0, DEL, C1)
// and each byte that is not part of valid UTF-8 becomes "?".
std::string ConsoleText(std::string_view text);

} // namespace mirsand
