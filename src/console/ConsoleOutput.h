#pragma once

#include <string_view>

namespace mirsand {

// Writes one line of console output: UTF-8 on standard output, "\n", flushed at once so that
// lines from a scheduler's log appear in order with other programs' output.
void PrintLine(std::string_view line);

} // namespace mirsand
