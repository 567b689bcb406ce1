#pragma once

// One socket descriptor with shared ownership: the socket is closed when the last owner goes.

#include <memory>

namespace mirsand {

class SocketHandle
{
public:
    static constexpr int kInvalid = -1;

    explicit SocketHandle(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~SocketHandle();
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;

    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

using SharedSocket = std::shared_ptr<SocketHandle>;

} // namespace mirsand
