#pragma once

// What every FTP server fixture offers: where it listens, its root folder on disk, the login,
// and the command lines it received. The fixture owns the server process and its temporary
// folder; destroying (or moving from) it stops the server and removes the folder.

#include "support/ServerProcess.h"
#include "support/TestCertificateAuthority.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {

// One command line as the server received it.
struct ReceivedCommand
{
    int connection = 0; // 1 for the server's first control connection (in the record), then 2...
    std::string line{}; // the command without its CR LF
};

class FtpServerFixture
{
public:
    virtual ~FtpServerFixture() = default;
    FtpServerFixture(FtpServerFixture &&) noexcept = default;
    FtpServerFixture &operator=(FtpServerFixture &&) noexcept = default;

    int Port() const { return port_; }
    const std::string &Host() const { return host_; } // always "127.0.0.1"
    const std::string &Root() const { return root_; } // the login's root folder on disk
    const std::string &User() const { return user_; }
    const std::string &Password() const { return password_; }

    // Every command line received so far, in order, from all connections.
    std::vector<std::string> ReceivedCommands() const;
    virtual std::vector<ReceivedCommand> ReceivedCommandRecord() const = 0;
    // The server's own output and log files, for failure messages.
    virtual std::string Log() const;

protected:
    FtpServerFixture() = default;
    // Makes the temporary folder, Root() inside it (owned by uid/gid: the servers write as the
    // user they switch to) and the path of the output log. Returns the folder.
    const std::string &PrepareFolders(const std::string &prefix, unsigned uid, unsigned gid);

    // Declared first: destroyed last, after the server has stopped.
    std::unique_ptr<TemporaryFolder> folder_;
    std::unique_ptr<ServerProcess> process_;
    std::string host_ = "127.0.0.1";
    std::string root_;
    std::string user_;
    std::string password_;
    std::string logPath_; // the server's standard output and error
    int port_ = 0;
};

// Reads a command record written by pyftpd.py: "<connection> <escaped line>" per line.
std::vector<ReceivedCommand> ReadCommandRecord(const std::string &path);

// Groups "<process id> <line>" records into connections numbered by first appearance (for
// servers that run one process per connection and log the process id).
std::vector<ReceivedCommand>
NumberConnections(const std::vector<std::pair<std::string, std::string>> &processAndLine);

// The account made by scripts/setup.sh for servers that check system logins (vsftpd, dante).
struct SystemTestAccount
{
    std::string user;
    std::string password;
    unsigned uid = 0;
    unsigned gid = 0;
};
const SystemTestAccount &GetSystemTestAccount();

// The uid and gid of "nobody", which the virtual users of proftpd and pure-ftpd run as.
inline constexpr unsigned kNobodyId = 65534;

// A SHA-512 crypt() hash ("$6$..."): fast to check, unlike the default hashes of the servers'
// own password tools, which make every login take seconds.
std::string Sha512CryptHash(const std::string &password);

// A blocking TCP connection to 127.0.0.1:port whose receives and sends give up after
// limitSeconds, so that a dead server fails a test instead of hanging it. Returns the socket, or
// -1 with the system's reason in error ("socket: ..." or "cannot connect to it: ...").
int ConnectToLoopback(int port, int limitSeconds, std::string &error);

// The unpacked servers (proftpd, pure-ftpd) live under kServersDir + "/root".
std::string UnpackedServerPath(const std::string &relative);

// Starts tests/servers/inetd.py, which runs `program` once per connection on a kernel-chosen
// 127.0.0.1 port (written to `port`). Its output and the program's go to outputPath. The
// program inherits the extra environment ("NAME=value" each). Makes one connection and reads
// the greeting (after the handshake with implicit TLS), so that a server that cannot serve
// fails here, named `server`, with its output.
std::unique_ptr<ServerProcess>
StartPerConnectionServer(const std::string &server, const std::vector<std::string> &program,
                         const std::string &folder, const std::string &outputPath, int &port,
                         TlsMode tls, const std::vector<std::string> &extraEnvironment = {});

// Starts a server with its own listener on 127.0.0.1 (what its per-client connection limits
// need: in inetd mode it never sees the other connections). `program` gives the command line
// for a port; a port another process took first is replaced by a new one.
std::unique_ptr<ServerProcess>
StartListeningServer(const std::string &server,
                     const std::function<std::vector<std::string>(int port)> &program,
                     const std::string &outputPath, int &port,
                     const std::vector<std::string> &extraEnvironment = {});

} // namespace mirsand::test
