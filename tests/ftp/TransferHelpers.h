#pragma once

// In-memory ends of transfers for the session tests.

#include "base/StopSignal.h"
#include "ftp/DataSink.h"
#include "ftp/UploadSource.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace mirsand::test {

// A file's bytes as the server stored them on its disk.
inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects a download; onWrite (when set) runs after each block with the block count so far.
class MemorySink : public DataSink
{
public:
    void Write(const char *bytes, size_t count) override
    {
        data.append(bytes, count);
        ++writes;
        if (onWrite) {
            onWrite(writes);
        }
    }
    void Finish() override { ++finishes; }
    void Reset() override
    {
        data.clear();
        writes = 0;
        finishes = 0;
    }

    std::string data;
    int writes = 0;
    int finishes = 0;
    std::function<void(int)> onWrite;
};

// Serves an upload from a string; onRead (when set) runs before each read with the count of
// reads so far.
class MemorySource : public UploadSource
{
public:
    explicit MemorySource(std::string bytes)
        : data(std::move(bytes))
    {}
    size_t Read(char *buffer, size_t size) override
    {
        if (onRead) {
            onRead(reads);
        }
        ++reads;
        const size_t count = std::min(size, data.size() - position);
        data.copy(buffer, count, position);
        position += count;
        return count;
    }
    void Rewind() override { position = 0; }

    std::string data;
    size_t position = 0;
    int reads = 0;
    std::function<void(int)> onRead;
};

// Bytes that differ from block to block, so a lost or repeated block shows.
inline std::string TestBytes(size_t size, uint32_t seed = 1)
{
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace mirsand::test
