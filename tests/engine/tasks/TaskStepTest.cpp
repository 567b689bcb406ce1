#include "engine/tasks/TaskStep.h"
#include "engine/tasks/TaskErrorTable.h"
#include "ftp/SessionErrorTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirsand {
namespace {

// "begin 8 /site/a 0/0", "end 8 /site/a 2/3": what the observer was shown, in order.
class StepLog : public ProgressObserver
{
public:
    void OnStepBegin(const ProgressStep &step) override { Note("begin", step); }
    void OnStepProgress(const ProgressStep &step) override { Note("progress", step); }
    void OnStepEnd(const ProgressStep &step) override { Note("end", step); }

    std::vector<std::string> lines;

private:
    void Note(const char *call, const ProgressStep &step)
    {
        lines.push_back(std::string(call) + " " + std::to_string(static_cast<int>(step.kind)) +
                        " " + step.text + " " + std::to_string(step.position) + "/" +
                        std::to_string(step.range));
    }
};

// Every task's work runs under these: a step that ends only when its work succeeded, and the
// FTP client's failure carried as the task error with the item's paths.
TEST(TaskStep, EndsOnlyAfterTheWorkAndCarriesTheFailureWithItsPaths)
{
    struct Row
    {
        const char *what;
        std::function<void(ProgressStep &)> work;
        // -1: the work succeeds; -2: it throws std::runtime_error; else the task error code.
        int64_t code;
        const char *detail;
        std::vector<std::string> shown;
    };
    const Row rows[] = {
        {"success ends the step as the work left it",
         [](ProgressStep &step) {
             step.range = 3;
             step.position = 2;
         },
         -1,
         "",
         {"begin 5 /site/a 0/0", "end 5 /site/a 2/3"}},
        {"a server failure shows the server path",
         [](ProgressStep &) {
             throw FTPException(kSessionFileNotAccessed, "550 Permission denied");
         },
         kTaskErrorFileNotAccessed,
         "/site/a",
         {"begin 5 /site/a 0/0"}},
        {"a local read failure shows the local path",
         [](ProgressStep &) { throw FTPException(kSessionLocalFileReadError); },
         kTaskErrorLocalFileRead,
         "/home/u/a",
         {"begin 5 /site/a 0/0"}},
        {"another failure passes unchanged",
         [](ProgressStep &) { throw std::runtime_error("not an FTP failure"); },
         -2,
         "",
         {"begin 5 /site/a 0/0"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        StepLog log;
        ProgressStep step;
        step.kind = ProgressStepKind::UploadFile;
        step.text = "/site/a";
        int64_t code = -1;
        std::string detail;
        std::string cause;
        try {
            RunServerStep(&log, step, "/site/a", "/home/u/a", [&] { row.work(step); });
        } catch (const TaskFTPException &failure) {
            code = failure.code;
            detail = failure.detail;
            cause = failure.cause;
        } catch (const std::runtime_error &) {
            code = -2;
        }
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(detail, row.detail);
        if (row.code == kTaskErrorFileNotAccessed) {
            EXPECT_EQ(cause, "550 Permission denied");
        }
        EXPECT_EQ(log.lines, row.shown);
        // Without an observer the same work succeeds or fails alike.
        const auto unobserved = [&] {
            RunServerStep(nullptr, step, "/site/a", "/home/u/a", [&] { row.work(step); });
        };
        if (row.code == -1) {
            EXPECT_NO_THROW(unobserved());
        } else {
            EXPECT_ANY_THROW(unobserved());
        }
    }
}

// One command on one path: the step's kind and text, and the path as the failure's detail.
TEST(TaskStep, OneCommandOnAPath)
{
    StepLog log;
    RunServerStep(&log, ProgressStepKind::DeleteFile, "/site/b", [] {});
    try {
        RunServerStep(&log, ProgressStepKind::RemoveDirectory, "/site/c",
                      [] { throw FTPException(kSessionDirectoryNotAccessed); });
        ADD_FAILURE() << "the failure did not leave";
    } catch (const TaskFTPException &failure) {
        EXPECT_EQ(failure.code, kTaskErrorDirectoryNotAccessed);
        EXPECT_EQ(failure.detail, "/site/c");
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 8 /site/b 0/0", "end 8 /site/b 0/0",
                                                   "begin 4 /site/c 0/0"}));
}

} // namespace
} // namespace mirsand
