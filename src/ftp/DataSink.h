#pragma once

// The receiving end of a download or a listing: bytes arrive in order, block by block.

#include <cstddef>

namespace mirsand {

class DataSink
{
public:
    virtual ~DataSink() = default;
    // The next block of the transfer. May throw FTPException (a listing that does not parse,
    // a local file that cannot be written), which ends the transfer.
    virtual void Write(const char *bytes, size_t count) = 0;
    // The data connection reached its end normally; called once, after the last Write.
    virtual void Finish() = 0;
    // Back to empty before a retried download; listings are never retried into the same sink.
    virtual void Reset() {}
};

} // namespace mirsand
