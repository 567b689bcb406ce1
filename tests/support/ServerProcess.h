#pragma once

// The pieces every server fixture is made of: a temporary folder removed with its contents, a
// server program run in its own process group and stopped with the whole group, waits for the
// server to accept, free loopback ports and generated secrets.
//
// A server that does not start throws std::runtime_error naming the server, why, its command line
// and the last lines of its output (see FailServerStart), so a test whose server cannot start
// fails loudly and says why; nothing is skipped.
//
// A server started here gets SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG), so
// a crashed test leaves no server behind. Start and stop fixtures on the test's own thread.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace mirsand::test {

// How a server fixture speaks TLS on its control connection.
enum class TlsMode
{
    None,     // plain FTP only
    Explicit, // plain at first, TLS after AUTH TLS (and AUTH SSL where the server knows it)
    Implicit, // TLS from the first byte
};

// A folder made with mkdtemp under $TMPDIR (or /tmp), removed with everything in it when the
// object goes. Mode 0755 so that servers that drop privileges can reach folders inside it.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string &prefix);
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder &&other) noexcept;
    TemporaryFolder &operator=(TemporaryFolder &&other) noexcept;
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// Writes the message of a server that did not start to standard error and throws it as
// std::runtime_error: "<server> did not start: <why>", the command line and the last lines of
// the output. Written at once as well because Qt Test reports an exception that escapes a test
// function without its text.
[[noreturn]] void FailServerStart(const std::string &server, const std::string &why,
                                  const std::vector<std::string> &command,
                                  const std::string &output);

// A server program in its own process group. Standard input is /dev/null, standard output and
// standard error go to outputPath. No descriptor of the test process leaks into it. `name` says
// which server it is in failure messages ("proftpd", "dante").
class ServerProcess
{
public:
    ServerProcess() = default;
    ServerProcess(const std::string &name, const std::vector<std::string> &arguments,
                  const std::string &outputPath,
                  const std::vector<std::string> &extraEnvironment = {});
    ~ServerProcess();
    ServerProcess(ServerProcess &&other) noexcept;
    ServerProcess &operator=(ServerProcess &&other) noexcept;
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    pid_t Pid() const { return pid_; }
    // False once the program has ended (its exit status is then reaped).
    bool Running();
    // "exit 1" or "signal 9" once Running() saw the program end; empty before.
    const std::string &HowItEnded() const { return ended_; }
    // SIGTERM to the group, SIGKILL after two seconds, then reaps the program.
    void Stop();
    // The program's output so far (for error messages).
    std::string Output() const;
    // FailServerStart for this server; output defaults to Output().
    [[noreturn]] void FailStart(const std::string &why) const;
    [[noreturn]] void FailStart(const std::string &why, const std::string &output) const;

private:
    pid_t pid_ = -1;
    std::string ended_;
    std::string name_;
    std::vector<std::string> arguments_;
    std::string outputPath_;
};

// Throws unless path names an executable file; names the setup script in the message.
void RequireExecutable(const std::string &path);

// Waits until the file exists and holds a port number written by a launcher script; a program
// that ends first, or is not ready in time, fails its start.
int WaitForPortFile(ServerProcess &process, const std::string &path,
                    std::chrono::seconds limit = std::chrono::seconds(20));

// Waits until some process of the server's process group listens on 127.0.0.1:port (read from
// /proc, so another program that took the same port is never mistaken for ours). Returns false
// when the program ended first or the limit passed.
bool WaitForListening(ServerProcess &process, int port,
                      std::chrono::seconds limit = std::chrono::seconds(20));

// A port on 127.0.0.1 that was free a moment ago. Another process may take it before the server
// binds it: callers retry with a new port when the server does not come up.
int FreeLoopbackPort();

// Letters and digits from /dev/urandom.
std::string RandomSecret(size_t length = 24);

std::string ReadTextFile(const std::string &path); // empty when the file is missing
void WriteTextFile(const std::string &path, const std::string &text, unsigned mode = 0644);

// Escapes a byte string for a JSON document read by the Python servers: valid UTF-8 passes as
// it is, every other byte becomes a lone surrogate \udcXX, which the servers turn back into the
// same byte (Python's "surrogateescape"), so any byte string reaches the wire unchanged.
std::string JsonString(const std::string &bytes);

} // namespace mirsand::test
