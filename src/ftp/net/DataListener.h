#pragma once

// The listening end of one active-mode (PORT) data connection.

#include "ftp/net/NetConnection.h"

#include <cstdint>
#include <memory>

namespace mirsand {

class DataListener
{
public:
    virtual ~DataListener() = default;

    // The IPv4 address (host byte order) and port to announce in the PORT command.
    virtual uint32_t Address() const = 0;
    virtual uint32_t Port() const = 0;
    // Waits for the FTP server's connection.
    virtual NetResult Accept(const TimeoutChecker &checker,
                             std::shared_ptr<NetConnection> &connection) = 0;
};

} // namespace mirsand
