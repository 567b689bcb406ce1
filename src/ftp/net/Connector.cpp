#include "ftp/net/Connector.h"

#include "ftp/net/DirectConnector.h"
#include "ftp/net/Socks5Connector.h"

#include <openssl/ssl.h>

#include <csignal>
#include <mutex>

namespace mirsand {

namespace {

// Starts what the network layer needs once per process. A failed start leaves its flag clear,
// so the next pool opening tries again.
NetResult StartNetworkLibraries()
{
    static std::mutex mutex;
    static bool socketsStarted = false;
    static bool tlsStarted = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!socketsStarted) {
        // TLS writes through the socket BIO, which cannot pass MSG_NOSIGNAL: a peer that has
        // gone must give an error, not end the process.
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (::sigaction(SIGPIPE, &ignore, nullptr) != 0)
            return kNetStartupFailed;
        socketsStarted = true;
    }
    if (!tlsStarted) {
        if (OPENSSL_init_ssl(0, nullptr) != 1)
            return kNetTlsInitFailed;
        tlsStarted = true;
    }
    return kNetOk;
}

} // namespace

NetResult CreateConnector(const ProxySettings &proxy, const std::string &serverHostName,
                          std::shared_ptr<Connector> &connector)
{
    connector.reset();
    if (const NetResult started = StartNetworkLibraries(); started != kNetOk)
        return started;

    std::shared_ptr<ConnectorTransport> transport;
    if (proxy.type == ProxyKind::Direct) {
        transport = std::make_shared<DirectConnector>();
    } else if (proxy.type == ProxyKind::Socks5) {
        auto socks = std::make_shared<Socks5Connector>();
        if (const NetResult result =
                socks->Init(proxy.host, proxy.port, proxy.userName, proxy.password);
            result != kNetOk)
            return result;
        transport = std::move(socks);
    } else {
        return kNetSocketError;
    }

    auto tlsContext = TlsContext::Create(serverHostName);
    if (!tlsContext)
        return kNetTlsInitFailed;
    connector = std::make_shared<TlsConnector>(std::move(transport), std::move(tlsContext));
    return kNetOk;
}

} // namespace mirsand
