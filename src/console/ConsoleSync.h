#pragma once

namespace mirsand {

class CommandLineParser;

// The list and update runs. Returns 0 or 3.
int RunConsoleSync(const CommandLineParser &commandLine, bool listOnly, bool quiet);

} // namespace mirsand
