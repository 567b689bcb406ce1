#pragma once

// One unit of server work (a listing, a file time query, a directory creation, an upload)
// that the task queue runs on its own worker thread with its own pooled connection.

namespace mirsand {

class FTPConnection;

class Task
{
public:
    virtual ~Task() = default;

    // Runs on a worker thread with the connection lent for this task alone. Only exceptions
    // of the TaskException family may leave: a task turns every FTPException into a
    // TaskFTPException with the paths it worked on.
    virtual void Execute(FTPConnection &connection) = 0;
};

} // namespace mirsand
