#pragma once

namespace mirsand {

// Told on the dispatching thread, without the queue lock, that one or more tasks finished
// (not which). It may push follow-up tasks onto the queue.
class TaskQueueListener
{
public:
    virtual ~TaskQueueListener() = default;
    virtual void OnTaskFinished() = 0;
};

} // namespace mirsand
