#include "console/CommandLine.h"
#include "console/ConsoleStartup.h"
#include "console/ConsoleSync.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A peer that closes a connection must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Read only: the console never creates or writes the settings file.
        mirsand::LoadConsoleSettings();
        return mirsand::RunCommandLine(argc, argv);
    } catch (...) {
        return mirsand::ReportInternalError();
    }
}
