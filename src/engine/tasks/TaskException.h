#pragma once

// The exceptions that carry a failure of a task or a single operation to the user. They are
// the only ones the task queue and the progress dialog carry across threads. Thrown by value and
// caught by their own types; what() says what a test or a last handler needs to know (the
// table text, the detail and the cause; the message and the path).

#include "base/ProgramException.h"
#include "ftp/FTPException.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace mirsand {

// Common base for catching the whole family.
class TaskException : public ProgramException
{
private:
    std::string Describe() const override;
};

// A failure with a task error code (0..32, see TaskErrorTable.h). Whether the detail is the
// server path, the local path or nothing is decided by the code's table entry.
class TaskFTPException : public TaskException
{
public:
    explicit TaskFTPException(uint32_t taskCode, std::string_view serverDetail = {},
                              std::string_view localDetail = {});

    // Every boundary that catches an FTPException throws this, with the server path of the
    // item it worked on and the local path (or nothing). The exception's cause goes along.
    static TaskFTPException FromSessionError(const FTPException &failure,
                                             std::string_view serverDetail,
                                             std::string_view localDetail);
    static TaskFTPException FromSessionError(SessionErrorCode sessionCode,
                                             std::string_view serverDetail,
                                             std::string_view localDetail);

    // Sets code and detail; a code the table does not hold throws std::out_of_range.
    void Init(uint32_t taskCode, std::string_view serverDetail, std::string_view localDetail);

    uint32_t code = 0;
    std::string detail;
    // Why, in the server's or the TLS library's words ("550 Permission denied", "certificate
    // has expired"), or what went wrong inside the program for an internal error; may be empty.
    // Text from the server: make it safe before showing it.
    std::string cause;

private:
    // "File is not accessed: /site/a.txt, 550 Permission denied", as the console prints it.
    std::string Describe() const override;
};

// A failure of purely local work: a fixed message and the path concerned.
class TaskLocalMessageException : public TaskException
{
public:
    TaskLocalMessageException(std::string messageText, std::string pathText)
        : message(std::move(messageText))
        , path(std::move(pathText))
    {}

    std::string message;
    std::string path; // may be empty
    // Why, in the system's words ("Permission denied"), when known; may be empty.
    std::string cause;

private:
    // "Delete file error: /home/me/a.txt", then ", Permission denied" when the cause is known.
    std::string Describe() const override;
};

class TaskLocalStopRequestException : public TaskLocalMessageException
{
public:
    TaskLocalStopRequestException()
        : TaskLocalMessageException("Loading canceled by user", {})
    {}
};

class TaskLocalNoAccessDirectoryException : public TaskLocalMessageException
{
public:
    explicit TaskLocalNoAccessDirectoryException(std::string directoryPath,
                                                 std::string causeText = {})
        : TaskLocalMessageException("No access directory", std::move(directoryPath))
    {
        cause = std::move(causeText);
    }
};

class TaskLocalCreateDirectoryException : public TaskLocalMessageException
{
public:
    explicit TaskLocalCreateDirectoryException(std::string directoryPath)
        : TaskLocalMessageException("Create directory error", std::move(directoryPath))
    {}
};

class TaskLocalRenameDirectoryException : public TaskLocalMessageException
{
public:
    explicit TaskLocalRenameDirectoryException(std::string directoryPath)
        : TaskLocalMessageException("Rename directory error", std::move(directoryPath))
    {}
};

class TaskLocalRenameFileException : public TaskLocalMessageException
{
public:
    explicit TaskLocalRenameFileException(std::string filePath)
        : TaskLocalMessageException("Rename file error", std::move(filePath))
    {}
};

class TaskLocalDeleteDirectoryException : public TaskLocalMessageException
{
public:
    explicit TaskLocalDeleteDirectoryException(std::string directoryPath)
        : TaskLocalMessageException("Delete directory error", std::move(directoryPath))
    {}
};

class TaskLocalDeleteFileException : public TaskLocalMessageException
{
public:
    explicit TaskLocalDeleteFileException(std::string filePath)
        : TaskLocalMessageException("Delete file error", std::move(filePath))
    {}
};

// What the exception being handled says about itself, for an internal error's cause: the
// text of a std::exception from outside the program, "unknown exception" for anything else (the
// program's own families are left to the handlers meant for them: one that escaped them gives
// no cause of its own). Call inside a catch block.
std::string CurrentExceptionText();

} // namespace mirsand
