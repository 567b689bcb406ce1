#include "base/ProgramException.h"
#include "engine/tasks/TaskException.h"
#include "ftp/FTPException.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace mirsand {
namespace {

// An internal error's cause: what the exception that escaped says about itself.
TEST(CurrentExceptionText, TakesTheTextOfExceptionsFromOutsideTheProgram)
{
    const auto textOf = [](auto &&raise) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText();
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(textOf([] { throw std::runtime_error("vector too long"); }), "vector too long");
    EXPECT_EQ(textOf([] { throw std::bad_alloc(); }), std::bad_alloc().what());
    EXPECT_EQ(textOf([] { throw 42; }), "unknown exception");
    // The task family's text is not taken for an internal cause.
    EXPECT_EQ(textOf([] { throw TaskFTPException(0); }), "unknown exception");
}

// Nor is the text of the program's other families: each is a std::exception, but its text is for
// the handlers meant for it.
TEST(CurrentExceptionText, LeavesTheProgramsFamiliesOut)
{
    const auto textOf = [](const std::function<void()> &raise) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText();
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(textOf([] { throw FTPException(30, "550 Permission denied"); }), "unknown exception");
    EXPECT_EQ(textOf([] { throw TaskLocalDeleteFileException("/x"); }), "unknown exception");
}

// Each boundary names what stands for no text; a text of its own is never replaced by it.
TEST(CurrentExceptionText, GivesTheBoundarysWordsWhereThereIsNoText)
{
    const auto textOf = [](const std::function<void()> &raise, std::string_view none) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText(none);
        }
        return std::string("nothing thrown");
    };
    for (const char *none : {"", "Internal error"}) {
        EXPECT_EQ(textOf([] { throw 42; }, none), none);
        EXPECT_EQ(textOf([] { throw TaskFTPException(0); }, none), none);
        EXPECT_EQ(textOf([] { throw std::runtime_error("vector too long"); }, none),
                  "vector too long");
    }
}

} // namespace
} // namespace mirsand
