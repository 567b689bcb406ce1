#pragma once

#include "engine/tasks/TaskException.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mirsand::test {

// Runs work; the code of the task error it throws (its detail in *detail when asked), or -1
// when it succeeded.
inline int64_t TaskErrorOf(const std::function<void()> &work, std::string *detail = nullptr)
{
    try {
        work();
    } catch (const TaskFTPException &failure) {
        if (detail)
            *detail = failure.detail;
        return failure.code;
    }
    return -1;
}

} // namespace mirsand::test
