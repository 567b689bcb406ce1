/*
 * Starts pure-ftpd for one test from the unpacked package. Start can mount a small tmpfs on
 * Root(). It builds a PureDB login database with pure-pw from a one-user password file, then
 * assembles pure-ftpd's command line from the options. Without a per-address limit the server runs
 * once per connection through StartPerConnectionServer; with one, it listens itself through
 * StartListeningServer. disk_ holds the mount, and its destructor unmounts it.
 */
#include "support/PureFtpdServer.h"

#include "support/RunProgram.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace mirsand::test {

PureFtpdServer PureFtpdServer::Start(const PureFtpdOptions &options)
{
    // Rejected before anything is created, so no folder or mount is left behind.
    if (options.tls == TlsMode::Implicit)
        throw std::invalid_argument("pure-ftpd has no implicit TLS");
    const std::string program = UnpackedServerPath("usr/sbin/pure-ftpd");
    const std::string passwordTool = UnpackedServerPath("usr/bin/pure-pw");
    RequireExecutable(program);
    RequireExecutable(passwordTool);
    PureFtpdServer server;
    const std::string &folder = server.PrepareFolders("mirsand-pureftpd", kNobodyId, kNobodyId);
    // The tmpfs size is given in kilobytes. uid, gid and mode give the new file system's root the
    // owner PrepareFolders gave the folder. Example: 64 gives
    // size=64k,uid=65534,gid=65534,mode=0755.
    if (options.diskKilobytes > 0) {
        const std::string data = "size=" + std::to_string(options.diskKilobytes) +
                                 "k,uid=" + std::to_string(kNobodyId) +
                                 ",gid=" + std::to_string(kNobodyId) + ",mode=0755";
        if (mount("mirsand-test-disk", server.root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  data.c_str()) != 0)
            throw std::runtime_error("mount tmpfs on " + server.root_ + ": " +
                                     std::strerror(errno));
        // Made only after mount succeeds, so the destructor unmounts only a path that was mounted.
        server.disk_ = std::make_unique<MountedDisk>(server.root_);
    }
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
    // The full pure-pw command and its combined output go into the failure, which names pure-ftpd.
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
        // Certificate and key are passed as one comma-separated value.
        arguments.push_back(files.certificate + "," + files.key);
    }
    if (options.listLimit > 0) {
        arguments.push_back("--limitrecursion");
        arguments.push_back(std::to_string(options.listLimit) + ":5");
    }
    if (options.quotaFiles > 0) {
        arguments.push_back("--quota");
        arguments.push_back(std::to_string(options.quotaFiles) + ":1024");
    }
    // Zero keeps the inetd style. All options set above apply in both modes.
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
            // Copies arguments on each attempt, so each retried port adds exactly one --bind pair
            // rather than piling on pairs from earlier attempts.
            std::vector<std::string> listening = arguments;
            listening.push_back("--bind");
            listening.push_back("127.0.0.1," + std::to_string(port));
            return listening;
        },
        server.logPath_, server.port_);
    return server;
}

PureFtpdServer::MountedDisk::~MountedDisk()
{
    // Detached: a connection process of the server may still be inside.
    umount2(path.c_str(), MNT_DETACH);
}

std::vector<ReceivedCommand> PureFtpdServer::ReceivedCommandRecord() const
{
    // Always throws, so ReceivedCommands() on this fixture throws too.
    throw std::logic_error("pure-ftpd keeps no command record (it logs to syslog only)");
}

} // namespace mirsand::test
