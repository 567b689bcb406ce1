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

// A source whose bytes lie in an open regular file. A plain data connection takes it in blocks
// and sends them straight from the file (sendfile), so the bytes never pass through the program;
// the blocks, the progress reports and the checks are those of Read.
class FileUploadSource : public UploadSource
{
public:
    // The open file.
    virtual int Descriptor() const = 0;
    // Hands out the next block of at most size bytes as the part of the file from offset on,
    // instead of reading it: what Read does, without the copy. 0 is the end of the data.
    virtual size_t TakeBlock(size_t size, uint64_t &offset) = 0;
    // Reads bytes of a block handed out by TakeBlock that could not be sent from the file;
    // throws as Read does when the file gives no byte there.
    virtual size_t ReadBlockPart(uint64_t offset, char *buffer, size_t size) = 0;
};

} // namespace mirsand
