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
#include <string_view>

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

// What the exception being handled at a boundary that nothing may cross (a worker thread, the
// event loop, a program's main) says about itself, for the internal error it becomes there: the
// text of a std::exception from outside the program (std::bad_alloc, a library's failure), and
// `none` for anything else. The program's own families are left to the handlers meant for them:
// one that got this far has no words of its own for the user. Each boundary names what stands
// in for no text: the console's "unknown exception" after its "Internal error" line, the
// window's box its "Internal error", a task failure no cause. Call inside a catch block.
std::string CurrentExceptionText(std::string_view none = "unknown exception");

} // namespace mirsand
