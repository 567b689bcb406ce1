#include "console/ConsoleSync.h"

#include "console/CommandLine.h"
#include "console/ConsoleOutput.h"

namespace mirsand {

int RunConsoleSync(const CommandLineParser &, bool, bool)
{
    // The synchronisation engine is not part of this build yet.
    PrintLine("The list and update runs are not available in this build");
    return kExitRunFailure;
}

} // namespace mirsand
