#pragma once

// pure-ftpd 1.0.50, unpacked by scripts/setup.sh under kServersDir + "/root", on 127.0.0.1, a
// kernel-chosen port and a temporary root, run once per connection by tests/servers/inetd.py.
// The login is a virtual user ("tester", generated password) in a PureDB made from a
// SHA-512 crypt hash: pure-pw's default hash makes every login take seconds. Uid/gid 65534,
// chrooted to Root(). Needs root.
//
//   auto server = PureFtpdServer::Start({.tls = TlsMode::Explicit});
//
// Quirks that matter to a client:
// - Multi-line replies: a five-line 220 greeting, "226-File successfully transferred" followed
//   by "226 <time> seconds ...", and multi-line 150 replies.
// - MLSD and MLST (facts type, size, sizd, modify, UNIX.mode, UNIX.uid, UNIX.gid, unique),
//   OPTS MLST 200 (but MLSD still sends every fact); MFMT sets times ("213 UTIME OK"); MDTM takes
//   one argument only. No CLNT.
// - OPTS UTF8 ON answers 504; SYST answers 215 before the login.
// - AUTH TLS answers 234, AUTH SSL 500. No implicit TLS. Data connections neither require nor
//   resume the control connection's TLS session (a full handshake each time).
// - Dot files are listed (-D).
// There is no command record: pure-ftpd logs commands to syslog only, so
// ReceivedCommandRecord() throws std::logic_error.

#include "support/FtpServerFixture.h"

#include <memory>
#include <string>

namespace mirsand::test {

struct PureFtpdOptions
{
    TlsMode tls = TlsMode::None; // None or Explicit (Implicit throws std::invalid_argument)
    ServerCertificate certificate = ServerCertificate::Trusted;
    bool forceTls = false; // -Y 3: no login or transfer without TLS
    // Above 0: LIST and MLSD stop after this many entries and end with "226 Output truncated
    // to N matches" (-L; pure-ftpd's own limit is 10000).
    unsigned listLimit = 0;
    // Above 0: pure-ftpd listens itself (standalone, which its per-address limit needs) and
    // greets the connection beyond this many from one address with 421 (-C).
    unsigned maxPerIp = 0;
    // Above 0: Root() is a file system of this many kilobytes of its own (a tmpfs mounted on
    // it), so an upload can fill it: pure-ftpd then answers "451-Error during write to file".
    unsigned diskKilobytes = 0;
    // Above 0: the login may store at most this many files (--quota N:1024, room enough for
    // their bytes; files put on the disk by the test do not count); pure-ftpd refuses the STOR
    // of one more with "552 Quota exceeded: [<its path>] won't be saved" and leaves it empty.
    unsigned quotaFiles = 0;
};

class PureFtpdServer : public FtpServerFixture
{
public:
    static PureFtpdServer Start(const PureFtpdOptions &options = {});

    std::vector<ReceivedCommand> ReceivedCommandRecord() const override;

private:
    PureFtpdServer() = default;

    // Unmounts the small disk (when there is one) before the folder under it is removed.
    struct MountedDisk
    {
        explicit MountedDisk(std::string mountPoint)
            : path(std::move(mountPoint))
        {}
        ~MountedDisk();
        MountedDisk(const MountedDisk &) = delete;
        MountedDisk &operator=(const MountedDisk &) = delete;
        std::string path;
    };
    std::unique_ptr<MountedDisk> disk_;
};

} // namespace mirsand::test
