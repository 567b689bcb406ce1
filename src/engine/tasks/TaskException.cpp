/*
 * Turns FTP session failures into task failures and builds the text each task exception shows.
 * Both FromSessionError overloads map the session code through SessionToTaskError and construct
 * through Init, which uses the code's table entry to keep the server path, the local path or no
 * detail. The FTPException overload then copies the failure's cause. Each Describe joins message,
 * detail and cause with ": " and ", ".
 */
#include "engine/tasks/TaskException.h"

#include "engine/tasks/TaskErrorTable.h"

#include <exception>

namespace mirsand {

TaskFTPException::TaskFTPException(uint32_t taskCode, std::string_view serverDetail,
                                   std::string_view localDetail)
{
    Init(taskCode, serverDetail, localDetail);
}

TaskFTPException TaskFTPException::FromSessionError(const FTPException &failure,
                                                    std::string_view serverDetail,
                                                    std::string_view localDetail)
{
    TaskFTPException error = FromSessionError(failure.Code(), serverDetail, localDetail);
    // The constructor takes no cause, so it is set afterwards.
    error.cause = failure.Cause();
    return error;
}

TaskFTPException TaskFTPException::FromSessionError(SessionErrorCode sessionCode,
                                                    std::string_view serverDetail,
                                                    std::string_view localDetail)
{
    return TaskFTPException(SessionToTaskError(sessionCode), serverDetail, localDetail);
}

void TaskFTPException::Init(uint32_t taskCode, std::string_view serverDetail,
                            std::string_view localDetail)
{
    // Looked up first: an out-of-range code throws before code or detail changes.
    const TaskErrorEntry &entry = TaskErrorTable(taskCode);
    code = taskCode;
    detail.clear();
    if (entry.keepServerDetail)
        detail = serverDetail;
    // An entry keeping both details ends with the local path, assigned last.
    if (entry.keepLocalDetail)
        detail = localDetail;
}

std::string TaskException::Describe() const
{
    return "task failure";
}

std::string TaskFTPException::Describe() const
{
    // code is public, so it may hold a value Init rejects; 40, say, prints as "task error 40"
    // rather than throwing.
    std::string line =
        code < kTaskErrorCount ? LookupTaskError(code) : "task error " + std::to_string(code);
    if (!detail.empty())
        line += ": " + detail;
    if (!cause.empty())
        line += (detail.empty() ? ": " : ", ") + cause;
    return line;
}

std::string TaskLocalMessageException::Describe() const
{
    std::string text = path.empty() ? message : message + ": " + path;
    if (!cause.empty())
        text += (path.empty() ? ": " : ", ") + cause;
    return text;
}

std::string CurrentExceptionText()
{
    try {
        throw;
    } catch (const ProgramException &) {
        // Caught before std::exception, so the program's own exceptions give no what() text here.
        return "unknown exception";
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace mirsand
