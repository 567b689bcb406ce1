#pragma once

// How the connections of a pool work: decided once when the pool opens, copied into each
// connection it lends.

#include <cstdint>
#include <string>

namespace mirsand {

struct ConnectionOptions
{
    static constexpr int32_t kNoTls = 0;
    static constexpr int32_t kExplicitTls = 1; // AUTH <tlsMechanism> after connecting
    static constexpr int32_t kImplicitTls = 2; // handshake right after the TCP connect

    int32_t securityMode = kNoTls;
    std::string tlsMechanism;         // "TLS" or "SSL": the AUTH argument the server accepted
    int32_t activeMode = 0;           // 1: data connections by PORT; 0: by PASV
    uint32_t reconnectionCount = 3;   // total tries of one operation (0 and 1: a single try)
    uint32_t reconnectionTimeout = 5; // seconds of pause before another try
    bool useUtf8 = true;              // OPTS UTF8 ON when the server lists UTF8
    bool sendClientInfo = false;      // CLNT when the server lists CLNT
};

} // namespace mirsand
