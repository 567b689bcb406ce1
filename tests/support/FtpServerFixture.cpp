/*
 * Shared support for the FTP server test fixtures: folder setup, parsers for the servers' command
 * records, the system test account, password hashing, and two ways of starting a server.
 * StartPerConnectionServer launches the inetd helper and waits for its port file. It then makes
 * one connection through ConnectToLoopback and ReadGreeting to prove the server can answer.
 * StartListeningServer keeps trying fresh ports until the server listens on one. ReceivedCommands
 * flattens whatever ReceivedCommandRecord a concrete fixture returns, and such overrides build on
 * ReadCommandRecord or NumberConnections. A fixture calls PrepareFolders before it uses Root(),
 * Log() or the folder.
 */
#include "support/FtpServerFixture.h"

#include "support/RunProgram.h"
#include "support/TestPaths.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace mirsand::test {

namespace {

constexpr const char *kAccountFile = "/etc/mirsand-tests/ftp-account";

// Reverses the record's escaping. A backslash followed by r, n or 0 becomes CR, LF or NUL. A
// backslash followed by any other character becomes that character, so two backslashes give one. A
// backslash at the very end is kept. Example: a, backslash, r, b gives a, CR, b.
std::string UnescapeRecordLine(const std::string &text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            line += text[i];
            continue;
        }
        const char next = text[++i];
        line += next == 'r' ? '\r' : next == 'n' ? '\n' : next == '0' ? '\0' : next;
    }
    return line;
}

// What the first connection to a server run per connection brought: the greeting's first line
// (its CR LF removed), or an empty line and why there was none.
struct Greeting
{
    std::string line;
    std::string failure;
};

// Holds SIGPIPE back on this thread while it lives, and drops one that came meanwhile: TLS writes
// through the socket, without MSG_NOSIGNAL, and a server that ends during the handshake must not
// end the test process.
class SigpipeHeldBack
{
public:
    SigpipeHeldBack()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // previous_ keeps the thread's earlier mask so the destructor can restore exactly that.
        pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    }
    ~SigpipeHeldBack()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        // Pending SIGPIPEs are consumed with a zero wait before the mask is restored. Restoring
        // first would deliver them, and SIGPIPE's default action ends the process.
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeldBack(const SigpipeHeldBack &) = delete;
    SigpipeHeldBack &operator=(const SigpipeHeldBack &) = delete;

private:
    sigset_t previous_;
};

} // namespace

int ConnectToLoopback(int port, int limitSeconds, std::string &error)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Both limits are set before connect, so every later recv and send on the socket, including
    // those made by OpenSSL, fails with EAGAIN or EWOULDBLOCK after limitSeconds instead of
    // blocking.
    const timeval limit{limitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        error = std::string("cannot connect to it: ") + std::strerror(errno);
        // Closed here, so on failure the caller holds no descriptor.
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Connects to 127.0.0.1:port and reads the first line the server sends, after a TLS handshake
// (certificate not checked) for implicit TLS. Closes without a command, so the server records
// no command of it.
Greeting ReadGreeting(int port, bool implicitTls)
{
    constexpr int kLimitSeconds = 20;
    // Closes the descriptor on every return below. Declared before heldBack, context and ssl, it
    // is destroyed after them, so SSL_free runs while the socket is still open.
    struct Socket
    {
        int fd;
        ~Socket()
        {
            if (fd >= 0)
                close(fd);
        }
    };
    std::string error;
    const Socket connection{ConnectToLoopback(port, kLimitSeconds, error)};
    const int fd = connection.fd;
    if (fd < 0)
        return {"", error};

    const SigpipeHeldBack heldBack;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX *)> context(nullptr, SSL_CTX_free);
    std::unique_ptr<SSL, void (*)(SSL *)> ssl(nullptr, SSL_free);
    if (implicitTls) {
        context.reset(SSL_CTX_new(TLS_client_method()));
        ssl.reset(context ? SSL_new(context.get()) : nullptr);
        // No verification mode is set on the context, so an untrusted test certificate still
        // completes the handshake.
        if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_connect(ssl.get()) != 1)
            return {"", "the TLS handshake of the first connection failed (implicit TLS)"};
    }
    std::string line;
    // Reads one byte at a time so nothing past the first line is consumed. A line longer than 1024
    // characters is returned cut at that length.
    while (line.size() < 1024) {
        char byte = 0;
        const int n = ssl ? SSL_read(ssl.get(), &byte, 1) : static_cast<int>(recv(fd, &byte, 1, 0));
        // Stream end or error: a partial line without LF still counts as the greeting; with
        // nothing read, errno tells a timeout from a close.
        if (n <= 0) {
            if (!line.empty())
                break;
            const bool timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return {"", timedOut ? "no greeting on the first connection within " +
                                       std::to_string(kLimitSeconds) + " s"
                                 : "it closed the first connection without a greeting"};
        }
        if (byte == '\n')
            break;
        // CR is dropped wherever it appears, so "220 ready" followed by CR LF yields exactly "220
        // ready".
        if (byte != '\r')
            line += byte;
    }
    return {line, ""};
}

} // namespace

std::vector<std::string> FtpServerFixture::ReceivedCommands() const
{
    std::vector<std::string> lines;
    // Range-for keeps the returned temporary alive for the whole loop, so each line can be moved
    // out instead of copied.
    for (ReceivedCommand &command : ReceivedCommandRecord())
        lines.push_back(std::move(command.line));
    return lines;
}

const std::string &FtpServerFixture::PrepareFolders(const std::string &prefix, unsigned uid,
                                                    unsigned gid)
{
    folder_ = std::make_unique<TemporaryFolder>(prefix);
    root_ = folder_->Path() + "/root";
    logPath_ = folder_->Path() + "/output.log";
    std::filesystem::create_directory(root_);
    // The servers write as the account they switch to, so Root() must belong to it.
    if (chown(root_.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot give " + root_ + " to uid " + std::to_string(uid));
    return folder_->Path();
}

std::string FtpServerFixture::Log() const
{
    return ReadTextFile(logPath_);
}

std::vector<ReceivedCommand> ReadCommandRecord(const std::string &path)
{
    std::vector<ReceivedCommand> record;
    const std::string text = ReadTextFile(path);
    size_t start = 0;
    // A record is complete once its "\n" is written; a partial last one is left for later.
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string entry = text.substr(start, end - start);
        // Splits at the first blank only, because the command itself may contain blanks.
        const size_t blank = entry.find(' ');
        if (blank == std::string::npos)
            throw std::runtime_error("malformed command record line: " + entry);
        // std::stoi throws on a non-numeric connection field. Example: "2 USER tester" gives
        // connection 2 and "USER tester".
        record.push_back(
            {std::stoi(entry.substr(0, blank)), UnescapeRecordLine(entry.substr(blank + 1))});
    }
    return record;
}

std::vector<ReceivedCommand>
NumberConnections(const std::vector<std::pair<std::string, std::string>> &processAndLine)
{
    std::map<std::string, int> numbers;
    std::vector<ReceivedCommand> record;
    for (const auto &[process, line] : processAndLine) {
        // The candidate number is computed before insertion, and a repeat finds its existing
        // entry. Example: processes 700, 512, 700 give connections 1, 2, 1.
        const auto [it, added] = numbers.try_emplace(process, static_cast<int>(numbers.size()) + 1);
        record.push_back({it->second, line});
    }
    return record;
}

const SystemTestAccount &GetSystemTestAccount()
{
    // Function-local static: the file is read and the user looked up once. If the lambda throws,
    // initialisation runs again on the next call.
    static const SystemTestAccount account = [] {
        const std::string text = ReadTextFile(kAccountFile);
        const size_t newline = text.find('\n');
        if (newline == std::string::npos)
            throw std::runtime_error(std::string("the test account file ") + kAccountFile +
                                     " is missing or unreadable: run scripts/setup.sh as root");
        SystemTestAccount result;
        result.user = text.substr(0, newline);
        // The password is the second line. Without a second newline, find returns npos, the length
        // wraps past the end, and substr takes the rest of the file.
        result.password = text.substr(newline + 1, text.find('\n', newline + 1) - newline - 1);
        const passwd *entry = getpwnam(result.user.c_str());
        if (entry == nullptr)
            throw std::runtime_error("the test account " + result.user +
                                     " does not exist: run scripts/setup.sh as root");
        result.uid = entry->pw_uid;
        result.gid = entry->pw_gid;
        return result;
    }();
    return account;
}

std::string Sha512CryptHash(const std::string &password)
{
    const ProgramResult result =
        RunProgram("/usr/bin/openssl", {"passwd", "-6", "-salt", RandomSecret(16), password});
    // The "$6$" check also rejects a tool that exits 0 with other output.
    if (result.exitCode != 0 || result.output.rfind("$6$", 0) != 0)
        throw std::runtime_error("openssl passwd failed: " + result.errors);
    return result.output.substr(0, result.output.find('\n'));
}

std::string UnpackedServerPath(const std::string &relative)
{
    return std::string(kServersDir) + "/root/" + relative;
}

std::unique_ptr<ServerProcess>
StartPerConnectionServer(const std::string &server, const std::vector<std::string> &program,
                         const std::string &folder, const std::string &outputPath, int &port,
                         TlsMode tls, const std::vector<std::string> &extraEnvironment)
{
    // Checks the server binary. The process actually started is python3 running inetd.py with the
    // ready file's path, followed by the program's command line.
    RequireExecutable(program.at(0));
    std::vector<std::string> arguments = {
        "/usr/bin/python3", std::string(kSourceDir) + "/tests/servers/inetd.py", folder + "/ready"};
    arguments.insert(arguments.end(), program.begin(), program.end());
    auto process = std::make_unique<ServerProcess>(server, arguments, outputPath, extraEnvironment);
    port = WaitForPortFile(*process, folder + "/ready");
    // The server itself starts only for a connection: a configuration it refuses, a library it
    // lacks or a name it cannot look up shows on the first one. One is made here, so that such a
    // failure stops the start with the server's output instead of failing the test's own
    // connection without a word.
    const Greeting greeting = ReadGreeting(port, tls == TlsMode::Implicit);
    if (!greeting.failure.empty())
        process->FailStart(greeting.failure);
    // An empty line from a failed read also fails this check, since it lacks the 220 reply code.
    if (greeting.line.rfind("220", 0) != 0)
        process->FailStart("it greeted the first connection with \"" + greeting.line + "\"");
    return process;
}

std::unique_ptr<ServerProcess> StartListeningServer(
    const std::string &server, const std::function<std::vector<std::string>(int port)> &program,
    const std::string &outputPath, int &port, const std::vector<std::string> &extraEnvironment)
{
    constexpr int kPortAttempts = 8;
    std::unique_ptr<ServerProcess> process;
    // Each attempt takes a new free port and starts a new process. Reassigning process destroys
    // the previous attempt's.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const int candidate = FreeLoopbackPort();
        const std::vector<std::string> arguments = program(candidate);
        RequireExecutable(arguments.at(0));
        process = std::make_unique<ServerProcess>(server, arguments, outputPath, extraEnvironment);
        // port is written only on success, so the caller's port is untouched otherwise.
        if (WaitForListening(*process, candidate)) {
            port = candidate;
            return process;
        }
        // Another process took the port first, or the server failed: the output tells which.
    }
    // The loop ran at least once, so process holds the last attempt. Its HowItEnded text is
    // appended only when it is not empty.
    process->FailStart("it did not listen on 127.0.0.1 after " + std::to_string(kPortAttempts) +
                       " attempts on free ports" +
                       (process->HowItEnded().empty() ? "" : " (" + process->HowItEnded() + ")"));
}

} // namespace mirsand::test
