#pragma once

// SOCKS5 proxies on 127.0.0.1 for the tests, both allowing targets on 127.0.0.0/8 only.
//
//   DanteProxy (dante-server 1.4.2, /usr/sbin/danted): CONNECT and BIND. With requireLogin it
//   offers only the user/password method and checks the system account made by
//   scripts/setup.sh (so User()/Password() are that account's); without it, only "no
//   authentication". BIND listens on 127.0.0.1; its second reply names the connecting peer.
//   Needs root (the password check reads /etc/shadow). Rule bodies must be on their own lines:
//   a one-line rule is a syntax error.
//
//   MicrosocksProxy (/usr/bin/microsocks): CONNECT only; BIND answers 7 (command not
//   supported). With requireLogin it offers only user/password, with a generated password.
//
//   auto proxy = DanteProxy::Start({.requireLogin = true});
//   ... SOCKS5 to 127.0.0.1:proxy.Port() as proxy.User() / proxy.Password() ...
//
// Neither program can take a listening socket from us, so the fixture picks a free port, starts
// the proxy and checks (in /proc) that the proxy itself listens there, retrying with another port
// when a parallel test took it first.

#include "support/ServerProcess.h"

#include <functional>
#include <memory>
#include <string>

namespace mirsand::test {

struct SocksProxyOptions
{
    bool requireLogin = false;
};

class SocksProxyFixture
{
public:
    virtual ~SocksProxyFixture() = default;
    SocksProxyFixture(SocksProxyFixture &&) noexcept = default;
    SocksProxyFixture &operator=(SocksProxyFixture &&) noexcept = default;

    int Port() const { return port_; }
    const std::string &Host() const { return host_; }         // always "127.0.0.1"
    const std::string &User() const { return user_; }         // empty without requireLogin
    const std::string &Password() const { return password_; } // empty without requireLogin
    // The proxy's output and its own log file (dante's), for failure messages.
    std::string Log() const;

protected:
    SocksProxyFixture() = default;
    // Starts the program that `arguments(port)` describes on free ports until one works; `name`
    // names it when it does not start.
    void StartOnFreePort(const std::string &name,
                         const std::function<std::vector<std::string>(int port)> &arguments);

    std::unique_ptr<TemporaryFolder> folder_;
    std::unique_ptr<ServerProcess> process_;
    std::string host_ = "127.0.0.1";
    std::string user_;
    std::string password_;
    std::string logPath_;    // standard output and error
    std::string ownLogPath_; // a log file the proxy writes itself; empty when none
    int port_ = 0;
};

class DanteProxy : public SocksProxyFixture
{
public:
    static DanteProxy Start(const SocksProxyOptions &options = {});

private:
    DanteProxy() = default;
};

class MicrosocksProxy : public SocksProxyFixture
{
public:
    static MicrosocksProxy Start(const SocksProxyOptions &options = {});

private:
    MicrosocksProxy() = default;
};

} // namespace mirsand::test
