/*
 * Starts vsftpd for one test and reads back what it logged. Start writes one configuration file
 * into the folder PrepareFolders returns, then launches vsftpd in one of two ways: once per
 * connection through StartPerConnectionServer (listen=NO), or as its own listener through
 * StartListeningServer when a per-address limit is asked for. vsftpdLogPath_, set in Start, is the
 * file that ReceivedCommandRecord and Log read later. ParseVsftpdCommandLog turns that protocol
 * log into (pid, command) pairs and passes them to NumberConnections.
 */
#include "support/VsftpdServer.h"

#include <filesystem>
#include <sstream>

namespace mirsand::test {

namespace {

constexpr const char *kVsftpd = "/usr/sbin/vsftpd";

const char *YesNo(bool value)
{
    return value ? "YES" : "NO";
}

} // namespace

VsftpdServer VsftpdServer::Start(const VsftpdOptions &options)
{
    RequireExecutable(kVsftpd);
    const SystemTestAccount &account = GetSystemTestAccount();
    VsftpdServer server;
    const std::string &folder = server.PrepareFolders("mirsand-vsftpd", account.uid, account.gid);
    server.user_ = account.user;
    server.password_ = account.password;
    server.vsftpdLogPath_ = folder + "/vsftpd.log";
    // vsftpd chroots its unprivileged helper into an empty folder that must exist.
    std::filesystem::create_directory(folder + "/empty");

    // Both launch modes share this text; only the listen lines that go in front of it differ.
    std::ostringstream config;
    config << "listen_ipv6=NO\n"
           << "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
           << "local_root=" << server.root_ << "\n"
           << "chroot_local_user=NO\n"
           << "secure_chroot_dir=" << folder << "/empty\n"
           << "pam_service_name=mirsand-test-ftp\n"
           << "userlist_enable=NO\ntcp_wrappers=NO\nseccomp_sandbox=NO\n"
           << "use_localtime=" << YesNo(options.useLocalTime) << "\nconnect_from_port_20=NO\n"
           << "pasv_enable=YES\nport_enable=YES\nmdtm_write=YES\n"
           << "delay_failed_login=0\n"
           << "idle_session_timeout=600\ndata_connection_timeout=600\n"
           << "syslog_enable=NO\nxferlog_enable=YES\nxferlog_std_format=NO\n"
           << "log_ftp_protocol=YES\nvsftpd_log_file=" << server.vsftpdLogPath_ << "\n";
    // Explicit and Implicit TLS use the same certificate lines and differ only in implicit_ssl.
    // forceTls switches on both the login rule and the data rule together.
    if (options.tls != TlsMode::None) {
        const CertificateFiles &files = TestCertificateAuthority::Get().Files(options.certificate);
        config << "ssl_enable=YES\n"
               << "rsa_cert_file=" << files.certificate << "\n"
               << "rsa_private_key_file=" << files.key << "\n"
               << "ssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\nssl_ciphers=HIGH\n"
               << "ssl_request_cert=NO\nallow_anon_ssl=NO\n"
               << "require_ssl_reuse=" << YesNo(options.requireSslReuse) << "\n"
               << "force_local_logins_ssl=" << YesNo(options.forceTls) << "\n"
               << "force_local_data_ssl=" << YesNo(options.forceTls) << "\n"
               << "implicit_ssl=" << YesNo(options.tls == TlsMode::Implicit) << "\n";
    }
    const std::string configPath = folder + "/vsftpd.conf";
    // A TZ entry is passed only when timeZone is non-empty. Otherwise the child gets no extra
    // variable. This zone matters together with useLocalTime.
    const std::vector<std::string> environment =
        options.timeZone.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"TZ=" + options.timeZone};
    // A maxPerIp of 0 selects the per-connection mode: listen=NO goes in front, and the file is
    // written once before launch.
    if (options.maxPerIp == 0) {
        WriteTextFile(configPath, "listen=NO\n" + config.str(), 0600);
        server.process_ =
            StartPerConnectionServer("vsftpd", {kVsftpd, configPath}, folder, server.logPath_,
                                     server.port_, options.tls, environment);
        return server;
    }
    // In standalone mode the file is written inside the callback because the listen_port line
    // needs the port that StartListeningServer hands to it.
    server.process_ = StartListeningServer(
        "vsftpd",
        [&](int port) {
            WriteTextFile(configPath,
                          "listen=YES\nbackground=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                              std::to_string(port) + "\nmax_per_ip=" +
                              std::to_string(options.maxPerIp) + "\n" + config.str(),
                          0600);
            return std::vector<std::string>{kVsftpd, configPath};
        },
        server.logPath_, server.port_, environment);
    return server;
}

std::vector<ReceivedCommand> VsftpdServer::ReceivedCommandRecord() const
{
    return ParseVsftpdCommandLog(ReadTextFile(vsftpdLogPath_));
}

std::string VsftpdServer::Log() const
{
    return FtpServerFixture::Log() + ReadTextFile(vsftpdLogPath_);
}

std::vector<ReceivedCommand> ParseVsftpdCommandLog(const std::string &text)
{
    static const std::string kMarker = "FTP command: Client \"127.0.0.1\", \"";
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t marker = line.find(kMarker);
        const size_t pid = line.find("[pid ");
        // The marker test comes first, so an empty line stops there and line.back() never runs on
        // it. A line must also end in the closing quote.
        if (marker == std::string::npos || pid == std::string::npos || line.back() != '"')
            continue;
        const size_t pidEnd = line.find(']', pid);
        const size_t start = marker + kMarker.size();
        // The offset pid + 5 skips "[pid " (five characters). The command runs from just after the
        // marker up to, but not including, the final quote.
        entries.emplace_back(line.substr(pid + 5, pidEnd - pid - 5),
                             line.substr(start, line.size() - 1 - start));
    }
    return NumberConnections(entries);
}

} // namespace mirsand::test
