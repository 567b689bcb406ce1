#pragma once

// The sending end of an upload.

#include <cstddef>
#include <cstdint>

namespace mirsand {

class UploadSource
{
public:
    virtual ~UploadSource() = default;
    // Places up to size bytes into buffer and returns how many; 0 is the end of the data. May
    // throw FTPException (the local file reader throws 44).
    virtual size_t Read(char *buffer, size_t size) = 0;
    // Back to the first byte; called before every upload attempt.
    virtual void Rewind() = 0;
    // How many of the bytes handed out so far have not left this machine yet, as far as the
    // connection can tell (0 when it cannot): said before every block is handed out and, after
    // the last one, whenever the count falls while the kernel still sends. A source that reports
    // progress counts only the bytes that left.
    virtual void SetUnsent(uint64_t /*bytes*/) {}
};

} // namespace mirsand
