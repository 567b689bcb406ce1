#pragma once

// The pool's summary state, for whoever shows it (the windowed program's status bar).

#include <cstdint>

namespace mirsand {

enum class PoolState : int32_t
{
    NoSession = 0, // no session connected
    Connected = 1, // sessions connected, none lent out
    InUse = 2,     // at least one session lent out
};

class PoolStateListener
{
public:
    virtual ~PoolStateListener() = default;
    // After every change of the state, on the thread that caused it, without the pool's lock
    // (so the listener may read FTPSessionPool::State). Never for a change to the same state.
    virtual void OnPoolStateChanged() = 0;
};

} // namespace mirsand
