/*
 * Counts live BusyHold objects; IsProgramBusy reports whether any remain.
 */
#include "ui/model/BusyMark.h"

namespace mirsand {
namespace {

int g_busyHolds = 0;

} // namespace

BusyHold::BusyHold()
{
    ++g_busyHolds;
}

BusyHold::~BusyHold()
{
    --g_busyHolds;
}

bool IsProgramBusy()
{
    return g_busyHolds > 0;
}

} // namespace mirsand
