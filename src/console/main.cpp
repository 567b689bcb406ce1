#include "console/CommandLine.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A peer that closes a connection must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return mirsand::RunCommandLine(argc, argv);
}
