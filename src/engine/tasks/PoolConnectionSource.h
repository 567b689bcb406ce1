#pragma once

// The session pool as the task queue's connection source: one lent connection is one pool slot
// marked in use, and the run's stop signal is the pool's user stop.

#include "engine/tasks/ConnectionSource.h"

#include <memory>

namespace mirsand {

class FTPSessionPool;

std::shared_ptr<ConnectionSource> MakePoolConnectionSource(std::shared_ptr<FTPSessionPool> pool);

} // namespace mirsand
