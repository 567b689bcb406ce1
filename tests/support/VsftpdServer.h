#pragma once

// vsftpd 3.0.3 (Debian's /usr/sbin/vsftpd) on 127.0.0.1, a kernel-chosen port and a temporary
// root, run once per connection by tests/servers/inetd.py (vsftpd's inetd mode, listen=NO).
// The login is the system account made by scripts/setup.sh (checked through the PAM service
// mirsand-test-ftp); the root folder belongs to that account. Needs root.
//
//   auto server = VsftpdServer::Start({.tls = TlsMode::Explicit});
//
// Quirks that matter to a client:
// - LIST only: MLSD answers 500, OPTS MLST 501. FEAT lists EPRT, EPSV, MDTM, PASV, REST STREAM,
//   SIZE, TVFS (and with TLS: AUTH TLS, AUTH SSL, PBSZ, PROT); no UTF8, no MFMT, no CLNT.
// - LIST shows owners as numbers ("999 995") and times in UTC: "Jan 15 10:05" within six months,
//   else "Jan 15  2024".
// - Passive data connections listen on the control connection's address (127.0.0.1), on any
//   free port; active (PORT) connections come from an unprivileged port.
// - MDTM with two arguments sets the time ("MDTM 20240115080537 name"); MDTM and LIST times UTC.
// - OPTS UTF8 ON answers 200, even before the login; SYST before the login answers 530.
// - AUTH TLS and AUTH SSL both answer 234. With requireSslReuse (the default, as configured on
//   real servers), a data connection whose TLS session is not the control connection's is
//   refused ("522 SSL connection failed: session reuse required"). With TLS 1.3 the resumable
//   session arrives after the handshake: take it when the data connection starts.
// - Implicit TLS is a separate instance (implicit_ssl=YES).
// - The greeting is "220 (vsFTPd 3.0.3)"; a wrong password answers 530 at once here (vsftpd's
//   one-second penalty and PAM's failure delay are switched off).
// - One process per connection: fast, and parallel connections do not wait for each other.
// - Dot files are left out of a plain LIST (force_dot_files is not set, as installed); "LIST -a"
//   shows them.
// ReceivedCommands() comes from vsftpd's protocol log: PASS shows as "PASS <password>", bytes
// that are not printable may be replaced by "?".

#include "support/FtpServerFixture.h"

namespace mirsand::test {

struct VsftpdOptions
{
    TlsMode tls = TlsMode::None;
    ServerCertificate certificate = ServerCertificate::Trusted;
    bool requireSslReuse = true;
    bool forceTls = false; // refuse logins and data transfers without TLS
    // use_localtime=YES, as Debian ships it: LIST and MDTM on the server's local clock, in the
    // zone timeZone names (its TZ, e.g. "<+03>-3"; empty: the test's own).
    bool useLocalTime = false;
    std::string timeZone{};
    // Above 0: vsftpd listens itself (standalone, which its per-address limit needs) and greets
    // the connection beyond this many from one address with "421 There are too many
    // connections from your internet address.".
    unsigned maxPerIp = 0;
};

class VsftpdServer : public FtpServerFixture
{
public:
    static VsftpdServer Start(const VsftpdOptions &options = {});

    std::vector<ReceivedCommand> ReceivedCommandRecord() const override;
    std::string Log() const override; // launcher output and vsftpd's log file

private:
    VsftpdServer() = default;

    std::string vsftpdLogPath_;
};

// Parses vsftpd's protocol log ("[pid N] ... FTP command: Client "127.0.0.1", "LINE"").
std::vector<ReceivedCommand> ParseVsftpdCommandLog(const std::string &text);

} // namespace mirsand::test
