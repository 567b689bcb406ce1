#include "support/PureFtpdServer.h"

#include "support/RunProgram.h"

#include <filesystem>
#include <stdexcept>

namespace mirsand::test {

PureFtpdServer PureFtpdServer::Start(const PureFtpdOptions &options)
{
    if (options.tls == TlsMode::Implicit)
        throw std::invalid_argument("pure-ftpd has no implicit TLS");
    const std::string program = UnpackedServerPath("usr/sbin/pure-ftpd");
    const std::string passwordTool = UnpackedServerPath("usr/bin/pure-pw");
    RequireExecutable(program);
    RequireExecutable(passwordTool);
    PureFtpdServer server;
    const std::string &folder = server.PrepareFolders("mirsand-pureftpd", kNobodyId, kNobodyId);
    server.user_ = "tester";
    server.password_ = RandomSecret();

    // The home "<root>/./" makes pure-ftpd chroot the user there.
    const std::string passwordFile = folder + "/pureftpd.passwd";
    WriteTextFile(passwordFile,
                  server.user_ + ":" + Sha512CryptHash(server.password_) +
                      ":65534:65534::" + server.root_ + "/./::::::::::::\n",
                  0600);
    const std::string database = folder + "/pureftpd.pdb";
    const std::vector<std::string> makeDatabase = {"mkdb", database, "-f", passwordFile};
    const ProgramResult made = RunProgram(passwordTool, makeDatabase);
    if (made.exitCode != 0) {
        std::vector<std::string> command = {passwordTool};
        command.insert(command.end(), makeDatabase.begin(), makeDatabase.end());
        FailServerStart("pure-ftpd",
                        "its password tool failed (exit " + std::to_string(made.exitCode) + ")",
                        command, made.output + made.errors);
    }

    std::vector<std::string> arguments = {program,
                                          "--login",
                                          "puredb:" + database,
                                          "--noanonymous",
                                          "--chrooteveryone",
                                          "--dontresolve",
                                          "--ipv4only",
                                          "--displaydotfiles",
                                          "--minuid",
                                          "1",
                                          "--umask",
                                          "133:022",
                                          "--maxidletime",
                                          "15",
                                          "--tls",
                                          options.tls == TlsMode::None ? "0"
                                          : options.forceTls           ? "3"
                                                                       : "1"};
    if (options.tls != TlsMode::None) {
        const CertificateFiles &files = TestCertificateAuthority::Get().Files(options.certificate);
        arguments.push_back("--certfile");
        arguments.push_back(files.certificate + "," + files.key);
    }
    if (options.listLimit > 0) {
        arguments.push_back("--limitrecursion");
        arguments.push_back(std::to_string(options.listLimit) + ":5");
    }
    if (options.maxPerIp == 0) {
        server.process_ = StartPerConnectionServer("pure-ftpd", arguments, folder, server.logPath_,
                                                   server.port_, options.tls);
        return server;
    }
    arguments.push_back("--maxclientsperip");
    arguments.push_back(std::to_string(options.maxPerIp));
    server.process_ = StartListeningServer(
        "pure-ftpd",
        [&](int port) {
            std::vector<std::string> listening = arguments;
            listening.push_back("--bind");
            listening.push_back("127.0.0.1," + std::to_string(port));
            return listening;
        },
        server.logPath_, server.port_);
    return server;
}

std::vector<ReceivedCommand> PureFtpdServer::ReceivedCommandRecord() const
{
    throw std::logic_error("pure-ftpd keeps no command record (it logs to syslog only)");
}

} // namespace mirsand::test
