/*
 * Starts SOCKS proxies for tests. Each Start builds the program's command line per candidate port,
 * and for DanteProxy also writes a config file per port. It then lets the shared base try ports
 * until the proxy is seen listening. Each Start sets logPath_, and ownLogPath_ where used, before
 * calling StartOnFreePort. That method hands logPath_ to the process, and when it gives up it
 * reads both logs through Log(). The argument builder is called once per attempt, each time with
 * the new port.
 */
#include "support/SocksProxyFixture.h"

#include "support/FtpServerFixture.h"

#include <sstream>
#include <stdexcept>

namespace mirsand::test {

namespace {

constexpr const char *kDanted = "/usr/sbin/danted";
constexpr const char *kMicrosocks = "/usr/bin/microsocks";
constexpr int kPortAttempts = 8;

} // namespace

std::string SocksProxyFixture::Log() const
{
    // The output comes first, then the proxy's own log when it keeps one.
    return ReadTextFile(logPath_) + (ownLogPath_.empty() ? "" : ReadTextFile(ownLogPath_));
}

void SocksProxyFixture::StartOnFreePort(
    const std::string &name, const std::function<std::vector<std::string>(int port)> &arguments)
{
    std::unique_ptr<ServerProcess> process;
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const int port = FreeLoopbackPort();
        // Assigning replaces the previous attempt's ServerProcess, so only the last attempt is
        // kept for the failure message.
        process = std::make_unique<ServerProcess>(name, arguments(port), logPath_);
        if (WaitForListening(*process, port)) {
            process_ = std::move(process);
            port_ = port;
            return;
        }
        // Another process took the port first (or the proxy failed): the log tells which.
    }
    // Reached only after all kPortAttempts tries failed. The message adds how the last program
    // ended when that is known.
    process->FailStart(
        "it did not listen on 127.0.0.1 after " + std::to_string(kPortAttempts) +
            " attempts on free ports" +
            (process->HowItEnded().empty() ? "" : " (" + process->HowItEnded() + ")"),
        Log());
}

DanteProxy DanteProxy::Start(const SocksProxyOptions &options)
{
    RequireExecutable(kDanted);
    DanteProxy proxy;
    proxy.folder_ = std::make_unique<TemporaryFolder>("mirsand-dante");
    const std::string &folder = proxy.folder_->Path();
    proxy.logPath_ = folder + "/output.log";
    // Used in two places in the config: the global socksmethod and the rule for connect and bind.
    const char *method = "none";
    if (options.requireLogin) {
        const SystemTestAccount &account = GetSystemTestAccount();
        proxy.user_ = account.user;
        proxy.password_ = account.password;
        method = "username";
    }
    const std::string configPath = folder + "/danted.conf";
    // Set before StartOnFreePort so that Log() includes this file if the start fails.
    proxy.ownLogPath_ = folder + "/danted.log";
    // Runs once per attempt, so the config is rewritten with each new port before the program is
    // started with it.
    proxy.StartOnFreePort("dante", [&](int port) {
        std::ostringstream config;
        // Every rule body on its own lines: dante refuses one-line rules.
        config << "logoutput: " << proxy.ownLogPath_ << "\n"
               << "internal: 127.0.0.1 port = " << port << "\n"
               << "external: 127.0.0.1\n"
               << "clientmethod: none\n"
               << "socksmethod: " << method << "\n"
               << "user.privileged: root\n"
               << "user.unprivileged: nobody\n"
               << "client pass {\n"
               << "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
               << "}\n"
               << "socks pass {\n"
               << "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
               << "    command: connect bind\n"
               << "    socksmethod: " << method << "\n"
               << "}\n"
               << "socks pass {\n"
               << "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
               << "    command: bindreply\n"
               << "}\n";
        // Mode 0600, readable only by the owner of the test process.
        WriteTextFile(configPath, config.str(), 0600);
        return std::vector<std::string>{kDanted, "-f", configPath, "-p", folder + "/danted.pid",
                                        "-N",    "1"};
    });
    return proxy;
}

MicrosocksProxy MicrosocksProxy::Start(const SocksProxyOptions &options)
{
    RequireExecutable(kMicrosocks);
    MicrosocksProxy proxy;
    proxy.folder_ = std::make_unique<TemporaryFolder>("mirsand-microsocks");
    proxy.logPath_ = proxy.folder_->Path() + "/output.log";
    if (options.requireLogin) {
        // A fresh generated password for each start, whereas DanteProxy has to use the system
        // account.
        proxy.user_ = "tester";
        proxy.password_ = RandomSecret();
    }
    proxy.StartOnFreePort("microsocks", [&](int port) {
        std::vector<std::string> arguments = {kMicrosocks,          "-i", "127.0.0.1", "-p",
                                              std::to_string(port), "-b", "127.0.0.1"};
        // The lambda reads user_ and password_, which is why they are set before StartOnFreePort
        // runs it.
        if (options.requireLogin)
            arguments.insert(arguments.end(), {"-u", proxy.user_, "-P", proxy.password_});
        return arguments;
    });
    return proxy;
}

} // namespace mirsand::test
