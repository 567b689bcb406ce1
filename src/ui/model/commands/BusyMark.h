#pragma once

// The program-wide busy mark: while any BusyHold exists, actions posted to a CommandRouter are
// dropped when they arrive (a task window holds one while a worker writes the trees a command
// would read). Counted, so holds nest; UI thread only.

#include <functional>

namespace mirsand {

class BusyHold
{
public:
    BusyHold();
    ~BusyHold();
    BusyHold(const BusyHold &) = delete;
    BusyHold &operator=(const BusyHold &) = delete;
};

bool IsProgramBusy();

// Runs what at once when the program is not busy; otherwise when the last hold is released,
// in the order given. A waiter runs once.
void WhenNotBusy(std::function<void()> what);

} // namespace mirsand
