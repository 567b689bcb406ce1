#pragma once

// What the task queue borrows connections from. The session pool satisfies it: one lent
// connection is one pool slot marked in use, and giving it up returns the slot. Tests put a
// fake behind it to drive the queue without a server.

#include <cstddef>
#include <memory>

namespace mirsand {

class StopSignal;
class Task;

// Thrown by LentConnection::RunTask before the task began: the server refused the connection
// while other connections of the source were open, so the source lends it no more (SlotCount
// drops) and the task waits for another connection.
struct ConnectionWithdrawn
{
};

// One connection lent for one task, used by one worker thread. Destroying it gives the
// connection back.
class LentConnection
{
public:
    virtual ~LentConnection() = default;
    // Runs the task on this connection: Task::Execute with the pooled FTPConnection. Throws
    // ConnectionWithdrawn, without running it, when the connection cannot be opened for it.
    virtual void RunTask(Task &task) = 0;
};

class ConnectionSource
{
public:
    virtual ~ConnectionSource() = default;
    // A free connection, or nothing when every slot is lent out; never waits.
    virtual std::unique_ptr<LentConnection> Acquire() = 0;
    // How many connections the source can lend at most. 0 means none will ever come.
    virtual size_t SlotCount() = 0;
    // The run's stop signal: the user's cancel, and what the first task failure raises.
    virtual StopSignal &UserStop() = 0;
};

} // namespace mirsand
