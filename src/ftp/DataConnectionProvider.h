#pragma once

// Where a transfer gets its data connection: opened right after PASV, or accepted from the
// server after PORT. A provider serves exactly one transfer and gives its connection away, so
// that dropping the transfer's reference really closes the socket (a server blocked writing to
// a data socket reads no ABOR until that socket is gone).

#include "ftp/net/DataListener.h"
#include "ftp/net/NetConnection.h"

#include <memory>

namespace mirsand {

class DataConnectionProvider
{
public:
    virtual ~DataConnectionProvider() = default;
    // The data connection of the transfer; throws FTPException when there is none.
    virtual std::shared_ptr<NetConnection> GetConnection(const TimeoutChecker &checker) = 0;
};

// Holds the connection opened right after the PASV reply.
class PassiveDataProvider : public DataConnectionProvider
{
public:
    explicit PassiveDataProvider(std::shared_ptr<NetConnection> connection)
        : connection_(std::move(connection))
    {}
    std::shared_ptr<NetConnection> GetConnection(const TimeoutChecker &checker) override;

private:
    std::shared_ptr<NetConnection> connection_;
};

// Holds the listener opened before PORT; the server connects after its opening reply.
class ActiveDataProvider : public DataConnectionProvider
{
public:
    explicit ActiveDataProvider(std::shared_ptr<DataListener> listener)
        : listener_(std::move(listener))
    {}
    std::shared_ptr<NetConnection> GetConnection(const TimeoutChecker &checker) override;

private:
    std::shared_ptr<DataListener> listener_;
};

} // namespace mirsand
