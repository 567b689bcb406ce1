/*
 * Starts helper programs with posix_spawn, collects their standard output and error through two
 * pipes until both close, then reaps the child and reports its exit code. EnvironmentWith builds
 * the child's environment from this process's own, and ServerProcess uses it as well. SplitLines
 * breaks the collected output into lines.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char **environ;

namespace mirsand::test {

std::vector<std::string> EnvironmentWith(const std::vector<std::string> &extraEnvironment)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const std::string &extra : extraEnvironment) {
        // The prefix keeps the '=', so "PATH=/x" removes "PATH=..." but not "PATHX=...". Because
        // the erase runs over the growing list, a later extra entry also replaces an earlier extra
        // entry with the same name.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env, [&](const std::string &v) { return v.rfind(name, 0) == 0; });
        env.push_back(extra);
    }
    return env;
}

ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &arguments,
                         const std::vector<std::string> &extraEnvironment)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the original pipe ends out of the child. The dup2 copies made for
    // descriptors 1 and 2 do not carry the flag, so only those stay open in the child.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> env = EnvironmentWith(extraEnvironment);
    std::vector<char *> envp;
    // envp and argv point into the strings of env and argStorage, so those vectors must not change
    // or be destroyed before posix_spawn has run.
    for (std::string &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStorage{path};
    argStorage.insert(argStorage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : argStorage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a child that reads it gets end of file at once and cannot
    // wait on the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write ends. Otherwise read would never return 0 after the child
    // exits, and the loop would never end.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
    }

    ProgramResult result;
    // Both pipes are polled together so the child cannot block on a full standard error pipe while
    // the parent is waiting on standard output.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        // Any poll error, including an interruption by a signal, stops reading and goes straight
        // to waitpid, possibly with output left unread.
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1 rather than a signal number.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// For example, "a\nb" gives {"a", "b"}, "a\n" gives {"a"}, "\n\n" gives {"", ""}, and "" gives an
// empty vector.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace mirsand::test
