#pragma once

// A scriptable FTP server (pyftpdlib under Debian's /usr/bin/python3, tests/servers/pyftpd.py)
// on 127.0.0.1, a port the kernel picks, and a temporary root folder. It is the fault-injection
// server: scripted replies (any code, multi-line, delayed, held until the test lets them go,
// dropped connections), a chosen greeting, FEAT lines, a PASV reply naming another address,
// data connection faults, listing formats no real server emits (DOS, EPLF) and LIST times in a
// chosen zone and precision.
// It records every command line it receives, in order, byte for byte.
//
//   auto server = PyFtpServer::Start({.tls = TlsMode::Explicit, .listing = "dos"});
//   ... connect to 127.0.0.1:server.Port() as server.User() / server.Password() ...
//   EXPECT_EQ(server.ReceivedCommands().back(), "QUIT");
//
// Quirks of the real pyftpdlib 1.5.7 underneath (unless a scripted reply says otherwise):
// - AUTH TLS and AUTH SSL both answer 234; PBSZ/PROT only after AUTH; data TLS session reuse is
//   not required. Implicit TLS starts the handshake at once, the greeting follows it.
// - FEAT lists MLST with type*;perm*;size*;modify*;unique*; (plus unix.* facts), MDTM, MFMT, SIZE,
//   UTF8, TVFS, EPRT, EPSV, REST STREAM, and with TLS also AUTH TLS, AUTH SSL, PBSZ, PROT.
// - OPTS UTF8 ON answers 530 before login and 501 after it; SYST answers 215 before login.
// - MDTM takes one argument (mdtmSet adds the two-argument form); MFMT answers
//   "213 Modify=YYYYMMDDhhmmss; path.". Times from MDTM and MLSD are UTC.
// - The data connection must come from the control connection's address (else 425).
// - Failed logins answer 530 at once here (the library's 3 s penalty is switched off).
// - One Python process serves every connection: a fault-injection server, not a speed reference.

#include "support/FtpServerFixture.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirsand::test {

// A reply the server sends instead of running a command. Rules are tried in order; counts are
// kept per server (across connections). A rule with no reply and no drop only delays the real
// command.
struct ScriptedReply
{
    std::string command{};                 // verb, upper case: "CWD", "PASS", "LIST"
    std::optional<std::string> argument{}; // fire only when the argument is exactly this
    std::vector<std::string> reply{};      // lines sent as given, each ended by CR LF
    int times = 0;                         // fire this many times (0 = every time)
    int skip = 0;                          // let this many matches through first
    double delaySeconds = 0;               // wait before replying (other connections go on)
    bool held = false; // wait until ReleaseHeldReplies (other connections go on)
    bool drop = false;                     // close the control connection instead of replying
    bool closeAfterReply = false;          // close it after replying (e.g. 421)
    // With a delay: the commands that follow on the connection wait for this one, as on a slow
    // server. Without, they are answered meanwhile: out of turn, before this one.
    bool inOrder = false;
    bool ignore = false; // swallow the command: no reply, nothing run (a server that lost it)
};

enum class DataFaultKind
{
    Drop,  // the data connection is reset when the transfer starts
    Stall, // nothing is sent or read for `seconds` (0 = for ever), then the transfer runs
    // The data connection is closed normally after `bytes` bytes, or at the transfer's end when
    // that comes first; the fault's reply follows either way. A large `bytes` thus replaces only
    // the final reply of a complete transfer (451, 552, ...).
    Truncate,
    // Uploads only: the server reads `rate` bytes a second, in small pieces, as a slow link
    // would carry them; with `bytes` it stops reading for ever once it has that many.
    Throttle,
};

// A fault on the data connection of a transfer (LIST, MLSD, RETR, STOR, ...).
struct DataFault
{
    DataFaultKind kind = DataFaultKind::Drop;
    std::string command{};            // only transfers of this command ("" = every transfer)
    int times = 1;                    // fire this many times (0 = every time)
    int skip = 0;                     // let this many transfers through first
    long bytes = 0;                   // Truncate: bytes passed before the close; Throttle: read
    long rate = 0;                    // Throttle: bytes read a second
    double seconds = 0;               // Stall
    std::vector<std::string> reply{}; // control reply after Drop/Truncate (default: one 426 line)
    bool noReply = false;             // send no reply at all after Drop/Truncate
};

struct PyFtpOptions
{
    TlsMode tls = TlsMode::None;
    ServerCertificate certificate = ServerCertificate::Trusted;
    std::string user = "tester"; // its password is generated
    bool anonymous = false;      // also let "anonymous" in, with full rights
    // Greeting lines instead of "220 Mirsand test server ready." (e.g. {"120 Wait", "220 Hi"}).
    std::vector<std::string> greeting{};
    double greetingDelaySeconds = 0; // before the greeting's last line
    bool closeAfterGreeting = false; // for a "421" greeting
    // FEAT body lines sent exactly as given between "211-Features:" and "211 End".
    std::optional<std::vector<std::string>> feat{};
    std::vector<ScriptedReply> replies{};
    std::string pasvAddress{}; // address named in 227 replies; the port stays real
    std::vector<DataFault> dataFaults{};
    std::string listing = "unix"; // LIST format: "unix", "dos", "eplf" or "mlsd"
    // Raw LIST and MLSD output (lines sent as given, each ended by CR LF) for every directory,
    // or per directory keyed by its server path ("/", "/sub").
    std::optional<std::vector<std::string>> listingLines{};
    std::map<std::string, std::vector<std::string>> listingLinesByPath{};
    // LIST time precision: "auto" (ls: hh:mm within six months, else the year), "minute"
    // ("Jan 15 12:34"), "date" ("Jan 15  2024"), "second" ("Jan 15 12:34:56 2024").
    std::string listTimes = "auto";
    int listZoneMinutes = 0; // LIST (unix, dos) shows times at UTC + this many minutes
    // The server process's TZ (e.g. "<+13>-13"); when set, LIST (unix, dos) shows times on the
    // local clock of that zone instead, as a server in that zone does. MDTM stays UTC.
    std::string timeZone{};
    bool mdtm = true;        // false: MDTM unknown (500) and not in FEAT
    bool mfmt = true;        // false: MFMT unknown (500) and not in FEAT
    bool mdtmSet = false;    // true: "MDTM YYYYMMDDhhmmss name" sets the time (like vsftpd)
    // The server's clock runs this many seconds ahead: the files it stores get times that much
    // later than the moment they were stored (MLSD, LIST and MDTM all show them).
    int clockAheadSeconds = 0;
    // true: bytes of names that are not UTF-8 pass to the disk and back unchanged (pyftpdlib
    // otherwise replaces each with U+FFFD in commands and listings alike).
    bool nameBytes = false;
};

class PyFtpServer : public FtpServerFixture
{
public:
    static PyFtpServer Start(const PyFtpOptions &options = {});

    // The record is exact: every line byte for byte, PASS with its password.
    std::vector<ReceivedCommand> ReceivedCommandRecord() const override;

    // Lets every held reply go, now and from now on.
    void ReleaseHeldReplies() const;
    // Holds the replies of rules with `held` again (those that have not fired all their times).
    void HoldRepliesAgain() const;

private:
    PyFtpServer() = default;

    std::string recordPath_;
    std::string releasePath_;
};

} // namespace mirsand::test
