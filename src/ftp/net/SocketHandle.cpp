/*
 * Closes the owned descriptor on destruction unless it holds kInvalid.
 */
#include "ftp/net/SocketHandle.h"

#include <unistd.h>

namespace mirsand {

SocketHandle::~SocketHandle()
{
    if (m_descriptor != kInvalid)
        ::close(m_descriptor);
}

} // namespace mirsand
