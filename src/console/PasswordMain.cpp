// MirsandPassword: reads a password from standard input (one line) and prints the stored form
// that the "password" and "proxyPassword" settings of a project file hold. Until projects can
// be edited in the windowed program, this is how a project file is written by hand.
//
// The password is read from standard input, never from the command line, where other users
// could see it in the process list. On a terminal it is read without echo.

#include "console/ConsoleOutput.h"
#include "engine/common/PasswordScrambling.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/TaskErrorTable.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Switches terminal echo off while it lives (when standard input is a terminal).
class EchoOff
{
public:
    EchoOff()
    {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;
    bool Active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

int main(int argc, char **)
{
    if (argc != 1) {
        std::fputs("Usage: MirsandPassword < password-file\n"
                   "Reads one line (the password) from standard input and prints its stored\n"
                   "form for the password settings of a project file.\n",
                   stderr);
        return 2;
    }
    try {
        // The scrambling constants may come from the settings store; read only.
        mirsand::LoadProgramSettings();

        std::string password;
        {
            EchoOff echoOff;
            if (echoOff.Active())
                std::fputs("Password: ", stderr);
            std::getline(std::cin, password);
            if (echoOff.Active())
                std::fputs("\n", stderr);
        }
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        const std::string stored = mirsand::ScramblePassword(password);
        std::fwrite(stored.data(), 1, stored.size(), stdout);
        std::fputs("\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 3;
    } catch (...) {
        // Standard output holds the stored form alone: the internal error goes to standard error.
        mirsand::PrintErrorLine(mirsand::LookupTaskError(mirsand::kTaskErrorInternal));
        return 3;
    }
}
