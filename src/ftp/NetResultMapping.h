#pragma once

// The two fixed mappings from network results to session codes: one for the control connection
// (and the connectors of the pool), one for data connections.

#include "ftp/FTPException.h"
#include "ftp/net/NetResult.h"

namespace mirsand {

// dataConnection false: the control mapping; true: the data mapping. Never called with kNetOk.
SessionErrorCode MapDataConnectionError(NetResult result, bool dataConnection);

} // namespace mirsand
