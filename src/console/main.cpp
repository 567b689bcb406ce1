#include "base/ProgramException.h"
#include "console/CommandLine.h"
#include "console/ConsoleOutput.h"
#include "console/ConsoleSync.h"
#include "engine/settings/StartupSettings.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    // A peer that closes a connection must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Read only: the console never creates or writes the settings file. A damaged one is
        // used as far as it could be read, with a warning on standard error.
        if (const mirsand::SettingsStatus status = mirsand::LoadStartupSettings(); !status)
            mirsand::PrintWarning(status.message);
        const int result = mirsand::RunCommandLine(argc, argv);
        // A script reads the lines as the run's outcome: when they could not all be written
        // (a full disk, a closed pipe), the run must not pass for a success.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fputs("Cannot write to standard output\n", stderr);
            return result == mirsand::kExitOk ? mirsand::kExitRunFailure : result;
        }
        return result;
    } catch (const mirsand::ProgramException &) {
        // The program's own families are reported where they are expected; one that got this
        // far has no words for the user.
        return mirsand::ReportInternalError("unknown exception");
    } catch (const std::exception &error) {
        return mirsand::ReportInternalError(error.what());
    } catch (...) {
        return mirsand::ReportInternalError("unknown exception");
    }
}
