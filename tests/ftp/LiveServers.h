#pragma once

// The servers the commands sent ahead of their replies are tried on: the three real ones and
// pyftpdlib, each plain and with explicit TLS, started fresh for each case.

#include "base/FileTime.h"
#include "support/FtpServerFixture.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {

// The time a test gives its index-th file: 2024-01-15 08:05:37 UTC plus 61 s a file, so that
// each file has a minute and a second of its own.
inline time_t TimeOf(size_t index)
{
    return 1705305937 + static_cast<time_t>(index) * 61;
}

inline FileTime FileTimeOf(size_t index)
{
    return (static_cast<FileTime>(TimeOf(index)) + 11644473600ull) * 10000000ull;
}

struct LiveServer
{
    const char *name;
    std::function<std::unique_ptr<FtpServerFixture>(TlsMode)> start;
    // vsftpd does not chroot: its root is named by the folder's path; the others call it "/".
    bool chroot = true;

    // The server path of the server's root folder.
    std::string RootPath(const FtpServerFixture &server) const
    {
        return chroot ? "/" : server.Root();
    }
};

inline std::vector<LiveServer> LiveServers()
{
    return {
        {"vsftpd",
         [](TlsMode tls) {
             return std::make_unique<VsftpdServer>(VsftpdServer::Start({.tls = tls}));
         },
         false},
        {"proftpd",
         [](TlsMode tls) {
             return std::make_unique<ProftpdServer>(ProftpdServer::Start({.tls = tls}));
         }},
        {"pure-ftpd",
         [](TlsMode tls) {
             return std::make_unique<PureFtpdServer>(PureFtpdServer::Start({.tls = tls}));
         }},
        {"pyftpdlib",
         [](TlsMode tls) {
             return std::make_unique<PyFtpServer>(PyFtpServer::Start({.tls = tls}));
         }},
    };
}

} // namespace mirsand::test
