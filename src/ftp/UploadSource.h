#pragma once

// The sending end of an upload.

#include <cstddef>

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
};

} // namespace mirsand
