#pragma once

#include <cstdint>
#include <string>

namespace mirsand {

// How a connector reaches servers. Numbered as the program settings number their proxy type
// (0 direct, 1 SOCKS5), which is the same choice: a project that says "program default" gets
// the program's proxy as it is.
enum class ProxyKind : uint32_t
{
    Direct = 0,
    Socks5 = 1,
};

struct ProxySettings
{
    ProxyKind type = ProxyKind::Direct;
    std::string host; // with Socks5: the proxy's host name or dotted address
    uint32_t port = 1080;
    std::string userName; // empty: no SOCKS5 authentication
    std::string password;
};

} // namespace mirsand
