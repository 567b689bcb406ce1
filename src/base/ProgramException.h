#pragma once

// The base of the program's own exception families (the FTP client's FTPException, the task
// family, the project file's read and save failures, the log writer's and the command line's):
// a std::exception, so that whatever reports a std::exception (a test framework, a program's
// last handler) says what failed and why instead of "unknown exception". Each family says it
// from its members: the code's table text or the message, the detail or path, the cause. The
// families are still caught by their own types, which callers use; this base is no family of
// its own and nothing throws it as such.
//
// The text is made when what() is asked, from the members as they are then (callers set a
// task failure's cause after making it), and kept in the exception until its members change.
// Like the members, it belongs to the thread that handles the exception.

#include <exception>
#include <string>

namespace mirsand {

class ProgramException : public std::exception
{
public:
    // Never throws: when the text cannot be made (out of memory), a plain text stands in for it.
    const char *what() const noexcept final;

protected:
    ProgramException() = default;
    // A copy makes its own text when asked, so that copying (throwing) stays cheap.
    ProgramException(const ProgramException &) noexcept
        : std::exception()
    {}
    ProgramException &operator=(const ProgramException &) noexcept { return *this; }
    ~ProgramException() override = default;

    // What the exception says about itself; may throw.
    virtual std::string Describe() const = 0;

private:
    mutable std::string text_;
};

} // namespace mirsand
