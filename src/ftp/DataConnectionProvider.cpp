#include "ftp/DataConnectionProvider.h"

#include "ftp/FTPException.h"
#include "ftp/NetResultMapping.h"
#include "ftp/SessionErrorTable.h"

namespace mirsand {

std::shared_ptr<NetConnection> PassiveDataProvider::GetConnection(const TimeoutChecker &)
{
    if (!connection_) {
        // Asked twice: the one connection has already served its transfer.
        throw FTPException(kSessionDataConnectionBroken);
    }
    return std::move(connection_);
}

std::shared_ptr<NetConnection> ActiveDataProvider::GetConnection(const TimeoutChecker &checker)
{
    if (!listener_) {
        throw FTPException(kSessionDataConnectionBroken);
    }
    std::shared_ptr<NetConnection> connection;
    const NetResult result = listener_->Accept(checker, connection);
    // Through SOCKS5 the accepted connection is the listener's own proxy connection: let go of
    // the listener so that the transfer holds the only reference.
    listener_.reset();
    if (result != kNetOk) {
        throw FTPException(MapDataConnectionError(result, true));
    }
    return connection;
}

} // namespace mirsand
