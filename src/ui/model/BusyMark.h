#pragma once

// The program-wide busy mark: while any BusyHold exists, actions posted to a CommandRouter are
// dropped when they arrive (a task window holds one while a worker writes the trees a command
// would read). Counted, so holds nest; UI thread only.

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

} // namespace mirsand
