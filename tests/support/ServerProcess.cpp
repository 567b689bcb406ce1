/*
 * Starts, watches and stops test server processes, and provides the file, port and text helpers
 * the server fixtures use. ServerProcess forks the program into its own process group, with
 * standard output and error appended to a log file. Running reaps the child without blocking, and
 * Stop sends SIGTERM to the whole group, then SIGKILL after two seconds. There are two ways to
 * wait for readiness. WaitForPortFile polls for a newline-ended port file, while WaitForListening
 * searches /proc for a listening socket held by any process in the group. Start failures go
 * through FailServerStart, which prints the command and the tail of the log and then throws.
 */
#include "support/ServerProcess.h"

#include "base/TextHelpers.h"
#include "support/RunProgram.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mirsand::test {

namespace {

// Reads errno when called, so it must run before any other call that may change errno.
std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// The process group of a process, or -1 when it is gone.
pid_t ProcessGroupOf(pid_t pid)
{
    // The command name in /proc/pid/stat is in parentheses and may itself contain spaces or ')',
    // so the search starts from the last ')'. A vanished process gives an empty read, no ')' and
    // so -1.
    const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping the ") " leaves state, parent pid and process group as the first three fields, and
    // only the third is returned.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    long group = -1;
    fields >> state >> parent >> group;
    return static_cast<pid_t>(group);
}

// Socket inodes listening on 127.0.0.1:port or on every address with that port.
std::set<std::string> ListeningInodes(int port)
{
    std::set<std::string> inodes;
    std::istringstream table(ReadTextFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line); // heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const size_t colon = local.find(':');
        // State 0A is a listening socket. Local addresses look like "ADDRESS:PORT" in hex.
        if (state != "0A" || colon == std::string::npos)
            continue;
        const std::string address = local.substr(0, colon);
        // The port is hex, so "1F90" parses to 8080.
        if (std::stoi(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        // /proc/net/tcp writes the address as the host-order hex of the network-order value.
        if (address == "0100007F" || address == "00000000")
            inodes.insert(inode);
    }
    return inodes;
}

// Each descriptor under /proc/pid/fd is a link, and a socket's link reads "socket:[inode]".
// Substr(8, size - 9) strips the "socket:[" prefix and the closing ']'. A folder that cannot be
// opened counts as holding nothing.
bool ProcessHoldsSocket(pid_t pid, const std::set<std::string> &inodes)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (dirent *entry = readdir(dir)) {
        char target[128];
        const std::string link = folder + "/" + entry->d_name;
        // Readlink does not add a terminator, so the returned length bounds the text. One byte is
        // kept spare in the buffer.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string text(target, static_cast<size_t>(n));
        if (text.rfind("socket:[", 0) == 0 && inodes.count(text.substr(8, text.size() - 9)) > 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The group leader's pid equals the group id, so it is checked first. The scan of /proc then
// covers children the server forked. Non-numeric entries parse to 0 and are skipped.
bool GroupListensOn(pid_t group, int port)
{
    const std::set<std::string> inodes = ListeningInodes(port);
    if (inodes.empty())
        return false;
    if (ProcessHoldsSocket(group, inodes))
        return true;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return false;
    bool found = false;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && pid != group && ProcessGroupOf(pid) == group &&
            ProcessHoldsSocket(pid, inodes)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// The last lines of a program's output, indented for a failure message.
std::string LastLines(const std::string &output)
{
    constexpr size_t kLines = 30;
    const std::vector<std::string> lines = SplitLines(output);
    if (lines.empty())
        return "  it wrote nothing\n";
    const size_t first = lines.size() > kLines ? lines.size() - kLines : 0;
    std::string text = first > 0
                           ? "  the last " + std::to_string(kLines) + " lines of its output:\n"
                           : "  its output:\n";
    for (size_t i = first; i < lines.size(); ++i)
        text += "    " + lines[i] + "\n";
    return text;
}

} // namespace

// Always throws after printing the message to standard error. The arguments are joined with single
// spaces and are not quoted.
void FailServerStart(const std::string &server, const std::string &why,
                     const std::vector<std::string> &command, const std::string &output)
{
    std::string message = server + " did not start: " + why + "\n  command:";
    for (const std::string &argument : command)
        message += " " + argument;
    message += "\n" + LastLines(output);
    std::cerr << "test fixture: " << message << std::flush;
    throw std::runtime_error(message);
}

TemporaryFolder::TemporaryFolder(const std::string &prefix)
{
    const char *base = std::getenv("TMPDIR");
    // TMPDIR is used when set and non-empty, otherwise /tmp. Mkdtemp replaces the XXXXXX suffix in
    // place.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error(SystemError("mkdtemp " + pattern));
    // Mkdtemp creates the folder as 0700, and this widens it to 0755 so that other users can enter
    // and read it.
    chmod(pattern.c_str(), 0755);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // A moved-from folder has an empty path and removes nothing. Errors during removal are
    // ignored, so a destructor never throws.
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

TemporaryFolder::TemporaryFolder(TemporaryFolder &&other) noexcept
    : path_(std::move(other.path_))
{
    other.path_.clear();
}

TemporaryFolder &TemporaryFolder::operator=(TemporaryFolder &&other) noexcept
{
    if (this != &other) {
        // The old folder moves into a local, and that local's destructor deletes it as this
        // function returns.
        TemporaryFolder old(std::move(*this));
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

ServerProcess::ServerProcess(const std::string &name, const std::vector<std::string> &arguments,
                             const std::string &outputPath,
                             const std::vector<std::string> &extraEnvironment)
    : name_(name)
    , arguments_(arguments)
    , outputPath_(outputPath)
{
    if (arguments.empty())
        throw std::invalid_argument("ServerProcess needs a program");
    // Throws before any descriptor is opened or any process forked.
    RequireExecutable(arguments[0]);

    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> env = EnvironmentWith(extraEnvironment);
    std::vector<char *> envp;
    for (std::string &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStorage = arguments;
    std::vector<char *> argv;
    for (std::string &a : argStorage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The log is opened in the parent, so the child only has to dup2 it. O_APPEND keeps earlier
    // content in the file.
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (output < 0 || input < 0)
        throw std::runtime_error(SystemError("cannot open " + outputPath));
    // Taken before fork so that the child can detect a parent that died before PR_SET_PDEATHSIG
    // took effect.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group lets kill(-pid) reach the server and every session process it
        // forks.
        setpgid(0, 0);
        // The child is killed when its parent dies. The getppid check below covers a parent that
        // died before this call.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Ignored signals and the signal mask survive exec; the servers expect the defaults.
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // Closes every descriptor from 3 upward, including inherited ones that lack O_CLOEXEC.
        close_range(3, ~0U, 0);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails. _exit avoids running the parent's exit handlers in the
        // child.
        _exit(127);
    }
    // Saved now because the close calls below may overwrite errno before the fork error is
    // reported.
    const int forkError = errno;
    close(output);
    close(input);
    if (pid < 0) {
        errno = forkError;
        throw std::runtime_error(SystemError("fork for " + arguments[0]));
    }
    // Also set from here, so that a kill of the group right after start reaches the child.
    setpgid(pid, pid);
    pid_ = pid;
}

ServerProcess::~ServerProcess()
{
    Stop();
}

ServerProcess::ServerProcess(ServerProcess &&other) noexcept
    : pid_(other.pid_)
    , ended_(std::move(other.ended_))
    , name_(std::move(other.name_))
    , arguments_(std::move(other.arguments_))
    , outputPath_(std::move(other.outputPath_))
{
    // A pid of -1 makes the moved-from object's Stop and Running do nothing.
    other.pid_ = -1;
}

ServerProcess &ServerProcess::operator=(ServerProcess &&other) noexcept
{
    if (this != &other) {
        // The process this object already manages is stopped first, so it does not run on with no
        // handle left.
        Stop();
        pid_ = other.pid_;
        ended_ = std::move(other.ended_);
        name_ = std::move(other.name_);
        arguments_ = std::move(other.arguments_);
        outputPath_ = std::move(other.outputPath_);
        other.pid_ = -1;
    }
    return *this;
}

// Waitpid with WNOHANG returns 0 while the child runs, or its pid once it has been reaped, and
// then ended_ records, for example, "exit 1" or "signal 9". Any other result leaves ended_
// unchanged. In every ended case, pid_ becomes -1, so later calls return false at once.
bool ServerProcess::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0)
        return true;
    if (done == pid_) {
        ended_ = WIFEXITED(status)     ? "exit " + std::to_string(WEXITSTATUS(status))
                 : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                       : "";
    }
    // The program ended; its group may still hold children (connections being served).
    kill(-pid_, SIGKILL);
    pid_ = -1;
    return false;
}

void ServerProcess::Stop()
{
    if (pid_ <= 0)
        return;
    // The group is signalled first. Then the leader is polled every 5 ms for up to 2 s, and after
    // that it is killed and waited for without a limit. A waitpid error also ends the loop.
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Session processes the server forked may outlive it: end the whole group.
    kill(-pid_, SIGKILL);
    pid_ = -1;
}

std::string ServerProcess::Output() const
{
    return ReadTextFile(outputPath_);
}

void ServerProcess::FailStart(const std::string &why) const
{
    FailStart(why, Output());
}

void ServerProcess::FailStart(const std::string &why, const std::string &output) const
{
    FailServerStart(name_, why, arguments_, output);
}

void RequireExecutable(const std::string &path)
{
    // Only checks that the file can be executed. The caller still forks even if running it later
    // fails.
    if (access(path.c_str(), X_OK) != 0)
        throw std::runtime_error("test server program " + path +
                                 " is missing: run scripts/setup.sh (" + std::strerror(errno) +
                                 ")");
}

int WaitForPortFile(ServerProcess &process, const std::string &path, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = ReadTextFile(path);
        // Only a newline-ended file counts, so a port that is still half written is never parsed.
        // For example, "2121\n" gives 2121.
        if (!text.empty() && text.back() == '\n')
            return std::stoi(text);
        if (!process.Running())
            process.FailStart("it ended (" + process.HowItEnded() + ") before it was ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // FailStart always throws through FailServerStart, so control never reaches the end of the
    // function.
    process.FailStart("not ready after " + std::to_string(limit.count()) + " s");
}

// Unlike WaitForPortFile, this returns false on exit or timeout instead of throwing, and leaves
// the failure report to the caller.
bool WaitForListening(ServerProcess &process, int port, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process.Running())
            return false;
        if (GroupListensOn(process.Pid(), port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(SystemError("socket"));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel choose a port, and getsockname reads it back. The socket
    // is closed before returning, so the caller must bind that port again itself.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error(SystemError("bind 127.0.0.1:0"));
    }
    close(fd);
    return ntohs(address.sin_port);
}

std::string RandomSecret(size_t length)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string secret;
    // Rejected bytes (248 to 255) are skipped, so more than length bytes may be read. Byte 247
    // gives 247 % 62 = 61, the last letter.
    while (secret.size() < length) {
        const int byte = random.get();
        if (byte == EOF)
            throw std::runtime_error("cannot read /dev/urandom");
        // 248 = 4 * 62: a rejected tail keeps the letters equally likely.
        if (byte < 248)
            secret.push_back(kAlphabet[byte % 62]);
    }
    return secret;
}

// A file that is missing or unreadable gives an empty string, not an error. WaitForPortFile's
// polling relies on this.
std::string ReadTextFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteTextFile(const std::string &path, const std::string &text, unsigned mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error(SystemError("cannot write " + path));
    // Open's mode applies only when it creates the file, and the umask reduces it. Fchmod sets the
    // exact mode on new and existing files alike.
    fchmod(fd, mode);
    size_t done = 0;
    // Loops because write may write fewer bytes than asked.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            close(fd);
            throw std::runtime_error(SystemError("cannot write " + path));
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string JsonString(const std::string &bytes)
{
    std::string out = "\"";
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t start = pos;
        char32_t codePoint = 0;
        const bool valid = DecodeUtf8(bytes, pos, codePoint);
        if (!valid) {
            out += FormatString("\\udc%02x", static_cast<unsigned char>(bytes[start]));
        } else if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x20) {
            out += FormatString("\\u%04x", static_cast<unsigned>(codePoint));
        } else {
            out.append(bytes, start, pos - start);
        }
    }
    return out + "\"";
}

} // namespace mirsand::test
