#pragma once

// proftpd 1.3.8 with mod_tls, unpacked by scripts/setup.sh under kServersDir + "/root", on
// 127.0.0.1, a kernel-chosen port and a temporary root, run once per connection by
// tests/servers/inetd.py (ServerType inetd). The login is a virtual user ("tester", generated
// password, SHA-512 crypt hash in an AuthUserFile) with uid/gid 65534, chrooted to Root().
// Needs root.
//
//   auto server = ProftpdServer::Start({.tls = TlsMode::Implicit});
//
// Quirks that matter to a client:
// - MLSD and MLST (facts modify, perm, size, type, unique, UNIX.*), OPTS MLST answers 200; MFMT
//   sets times ("213 Modify=...; name"); MDTM takes one argument only. CLNT is listed in FEAT.
// - OPTS UTF8 ON answers 200; SYST answers 215 before the login.
// - AUTH TLS and AUTH SSL both answer 234; implicit TLS is TLSOptions UseImplicitSSL. A data
//   connection that does not reuse the control connection's TLS session is refused (425) unless
//   requireSslReuse is off.
// - Loaded from the unpacked package: ModulePath names the unpacked usr/lib/proftpd and mod_tls
//   is loaded by its ".c" name; SocketBindTight keeps it on loopback.
// - In standalone mode bursts of logins stall 0.2-0.8 s on its scoreboard; the inetd-style start
//   used here avoids that.
// ReceivedCommands() comes from its ExtendedLog: PASS shows as "PASS (hidden)". Internal
// sub-command dispatch entries ("OPTS_UTF8") are left out. A command is logged before its reply
// is sent, except QUIT, which is logged as the session ends, after its 221.

#include "support/FtpServerFixture.h"

namespace mirsand::test {

struct ProftpdOptions
{
    TlsMode tls = TlsMode::None;
    ServerCertificate certificate = ServerCertificate::Trusted;
    bool requireSslReuse = true;
    bool forceTls = false; // TLSRequired on: no login or transfer without TLS
};

class ProftpdServer : public FtpServerFixture
{
public:
    static ProftpdServer Start(const ProftpdOptions &options = {});

    std::vector<ReceivedCommand> ReceivedCommandRecord() const override;
    std::string Log() const override; // launcher output, system log, TLS log

private:
    ProftpdServer() = default;

    std::string commandLogPath_;
};

} // namespace mirsand::test
