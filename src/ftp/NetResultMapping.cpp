/*
 * Translates a network-layer result into a session error code. The flag picks one of two columns:
 * the data-connection column or the control-connection column. The rows are searched in order, and
 * the first row whose result matches gives the code. Results with no row become the internal
 * error. The data column keeps data failures apart, so a timeout gives 11 there instead of 10.
 */
#include "ftp/NetResultMapping.h"

#include "ftp/SessionErrorTable.h"

namespace mirsand {

namespace {

struct MappingRow
{
    NetResult result;
    SessionErrorCode control;
    SessionErrorCode data;
};

constexpr MappingRow kMapping[] = {
    {kNetTimeout, kSessionAnswerTimeout, kSessionDataConnectionTimeout},
    {kNetTlsTimeout, kSessionAnswerTimeout, kSessionDataConnectionTimeout},
    {kNetStartupFailed, kSessionSocketsInitError, kSessionSocketsInitError},
    {kNetHostNotFound, kSessionHostNotFound, kSessionHostNotFound},
    {kNetConnectFailed, kSessionControlConnectionError, kSessionDataConnectionError},
    {kNetTransferError, kSessionControlConnectionBroken, kSessionDataConnectionBroken},
    {kNetClosedByPeer, kSessionControlConnectionBroken, kSessionDataConnectionBroken},
    {kNetTlsError, kSessionControlConnectionBroken, kSessionDataConnectionBroken},
    {kNetTlsClosedByPeer, kSessionControlConnectionBroken, kSessionDataConnectionBroken},
    {kNetTlsShutdownSysError, kSessionControlConnectionBroken, kSessionDataConnectionBroken},
    {kNetProxyHostNotFound, kSessionProxyHostNotFound, kSessionProxyHostNotFound},
    {kNetProxyProtocolError, kSessionProxyUnknownAnswer, kSessionProxyUnknownAnswer},
    {kNetProxyNoMethod, kSessionProxyAuthentication, kSessionProxyAuthentication},
    {kNetProxyAuthFailed, kSessionProxyUserOrPassword, kSessionProxyUserOrPassword},
    {kNetProxyFailure, kSessionProxyFailure, kSessionProxyFailure},
    {kNetTlsHandshakeFailed, kSessionSecureConnectionError, kSessionSecureConnectionError},
};

} // namespace

SessionErrorCode MapDataConnectionError(NetResult result, bool dataConnection)
{
    // Linear scan of the sixteen rows. For example, kNetConnectFailed gives 8 for a data
    // connection and 7 otherwise.
    for (const MappingRow &row : kMapping) {
        if (row.result == result) {
            return dataConnection ? row.data : row.control;
        }
    }
    // kNetTlsInitFailed and kNetSocketError have no row either and end up here as well.
    return kSessionInternalError; // 2, 4 and anything the network layer does not document
}

} // namespace mirsand
