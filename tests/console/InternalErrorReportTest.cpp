// The internal error keeps its one line on standard output, as scripts know it; what went wrong
// goes to standard error, made safe like every other line.

#include "console/CommandLine.h"
#include "console/ConsoleSync.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

TEST(InternalErrorReport, LineOnOutputCauseOnError)
{
    struct Case
    {
        const char *name;
        std::string cause;
        std::string errors;
    };
    const Case cases[] = {
        {"no cause known", "", ""},
        {"exception text", "std::bad_alloc", "std::bad_alloc\n"},
        {"control characters", "bad\nline\x1b[0m", "bad?line?[0m\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int exitCode = ReportInternalError(c.cause);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(exitCode, kExitRunFailure);
        EXPECT_EQ(output, "Internal error\n");
        EXPECT_EQ(errors, c.errors);
    }
}

} // namespace
} // namespace mirsand
