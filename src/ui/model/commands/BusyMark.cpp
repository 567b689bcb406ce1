/*
 * Counts nested BusyHold objects and queues callbacks posted while busy, running them once the
 * count returns to zero.
 */
#include "ui/model/commands/BusyMark.h"

#include <vector>

namespace mirsand {
namespace {

int g_busyHolds = 0;

std::vector<std::function<void()>> &Waiters()
{
    static std::vector<std::function<void()>> waiters;
    return waiters;
}

} // namespace

BusyHold::BusyHold()
{
    ++g_busyHolds;
}

BusyHold::~BusyHold()
{
    if (--g_busyHolds == 0) {
        std::vector<std::function<void()>> waiters;
        // The list is swapped out first, so a waiter may call WhenNotBusy or take a new hold
        // without changing the list being run.
        waiters.swap(Waiters());
        for (std::function<void()> &waiter : waiters) {
            waiter();
        }
    }
}

bool IsProgramBusy()
{
    return g_busyHolds > 0;
}

void WhenNotBusy(std::function<void()> what)
{
    if (g_busyHolds > 0) {
        Waiters().push_back(std::move(what));
    } else {
        what();
    }
}

} // namespace mirsand
