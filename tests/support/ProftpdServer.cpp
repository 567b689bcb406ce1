/*
 * Starts proftpd for one test from the unpacked package. Start writes a virtual user's passwd and
 * group files and a proftpd.conf into the fixture's folder, then hands the command line to
 * StartPerConnectionServer, which runs proftpd once per connection. The ExtendedLog writes each
 * command with its process id ("%P %r"). Because each connection is a separate process,
 * ReceivedCommandRecord turns those ids into connection numbers. Log appends proftpd's system and
 * TLS logs to the launcher output.
 */
#include "support/ProftpdServer.h"

#include <filesystem>
#include <sstream>

namespace mirsand::test {

ProftpdServer ProftpdServer::Start(const ProftpdOptions &options)
{
    const std::string program = UnpackedServerPath("usr/sbin/proftpd");
    RequireExecutable(program);
    ProftpdServer server;
    // Root() belongs to 65534, the ids the virtual user runs as through User nobody and Group
    // nogroup.
    const std::string &folder = server.PrepareFolders("mirsand-proftpd", kNobodyId, kNobodyId);
    server.user_ = "tester";
    server.password_ = RandomSecret();
    server.commandLogPath_ = folder + "/commands.log";
    // Fields are user, hash, uid, gid, an empty comment, home and shell. The home is Root(), which
    // DefaultRoot ~ makes the chroot.
    WriteTextFile(folder + "/passwd",
                  server.user_ + ":" + Sha512CryptHash(server.password_) +
                      ":65534:65534::" + server.root_ + ":/bin/sh\n",
                  0600);
    WriteTextFile(folder + "/group", "nogroup:x:65534:\n", 0600);

    // No name lookup anywhere: without DefaultAddress proftpd resolves the machine's host name
    // for its main server and refuses the whole configuration ("no valid servers configured")
    // where that name resolves nowhere (no line in /etc/hosts, as in many containers and minimal
    // systems); UseReverseDNS off keeps it from looking up the client's address, and mod_ident
    // (ident lookups) is neither built in nor loaded.
    std::ostringstream config;
    config << "ServerType inetd\n"
           << "ServerName \"Mirsand test proftpd\"\n"
           << "DefaultAddress 127.0.0.1\n"
           << "DefaultServer on\nUseIPv6 off\nSocketBindTight on\n"
           << "User nobody\nGroup nogroup\n"
           << "WtmpLog off\nUseReverseDNS off\n"
           << "ScoreboardFile " << folder << "/proftpd.scoreboard\n"
           << "PidFile " << folder << "/proftpd.pid\n"
           << "ModulePath " << UnpackedServerPath("usr/lib/proftpd") << "\n"
           << "LoadModule mod_tls.c\n"
           << "<IfModule mod_delay.c>\n  DelayEngine off\n</IfModule>\n"
           << "<IfModule mod_auth_pam.c>\n  AuthPAM off\n</IfModule>\n"
           << "<IfModule mod_ctrls.c>\n  ControlsEngine off\n</IfModule>\n"
           << "AuthOrder mod_auth_file.c\n"
           << "AuthUserFile " << folder << "/passwd\n"
           << "AuthGroupFile " << folder << "/group\n"
           << "RequireValidShell off\nUseFtpUsers off\n"
           << "DefaultRoot ~\nTimesGMT on\nAllowOverwrite on\nUmask 022\n"
           << "MaxLoginAttempts 1000\n"
           << "SystemLog " << folder << "/proftpd.log\n"
           << "TransferLog " << folder << "/xferlog\n"
           << "LogFormat commands \"%P %r\"\n"
           << "ExtendedLog " << server.commandLogPath_ << " ALL commands\n";
    if (options.tls != TlsMode::None) {
        const CertificateFiles &files = TestCertificateAuthority::Get().Files(options.certificate);
        std::string tlsOptions;
        // Both flags share one TLSOptions line, written only when at least one applies.
        if (options.tls == TlsMode::Implicit)
            tlsOptions += " UseImplicitSSL";
        if (!options.requireSslReuse)
            tlsOptions += " NoSessionReuseRequired";
        config << "<IfModule mod_tls.c>\n"
               << "  TLSEngine on\n"
               << "  TLSLog " << folder << "/tls.log\n"
               << "  TLSProtocol TLSv1.2 TLSv1.3\n"
               << "  TLSRSACertificateFile " << files.certificate << "\n"
               << "  TLSRSACertificateKeyFile " << files.key << "\n"
               << "  TLSVerifyClient off\n"
               << "  TLSRenegotiate none\n"
               << "  TLSRequired " << (options.forceTls ? "on" : "off") << "\n";
        if (!tlsOptions.empty())
            config << "  TLSOptions" << tlsOptions << "\n";
        config << "</IfModule>\n";
    }
    const std::string configPath = folder + "/proftpd.conf";
    WriteTextFile(configPath, config.str(), 0600);

    // logPath_ comes from PrepareFolders, and port_ is filled by StartPerConnectionServer.
    server.process_ = StartPerConnectionServer("proftpd", {program, "-c", configPath}, folder,
                                               server.logPath_, server.port_, options.tls);
    return server;
}

std::vector<ReceivedCommand> ProftpdServer::ReceivedCommandRecord() const
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(ReadTextFile(commandLogPath_));
    std::string line;
    while (std::getline(lines, line)) {
        // Lines without a blank are skipped rather than rejected.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string command = line.substr(blank + 1);
        // proftpd logs "OPTS UTF8 ON" twice: once more as its internal handler "OPTS_UTF8".
        if (command.substr(0, command.find(' ')).find('_') != std::string::npos)
            continue;
        // Keyed by process id, so NumberConnections numbers connections in the order their first
        // command appears.
        entries.emplace_back(line.substr(0, blank), command);
    }
    return NumberConnections(entries);
}

std::string ProftpdServer::Log() const
{
    const std::string &folder = folder_->Path();
    // Launcher output first, then proftpd's system log, then its TLS log. folder_ is set only once
    // Start has called PrepareFolders.
    return FtpServerFixture::Log() + ReadTextFile(folder + "/proftpd.log") +
           ReadTextFile(folder + "/tls.log");
}

} // namespace mirsand::test
