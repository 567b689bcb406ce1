/*
 * Turns each step that begins into one console line: its kind's prefix from a fixed table, then
 * its text. The line is built first, and only the printing runs under the printer's mutex, so
 * lines from concurrent steps never interleave.
 */
#include "console/ConsoleProgressPrinter.h"

#include "console/ConsoleOutput.h"

#include <array>
#include <string>

namespace mirsand {
namespace {

struct StepPrefixRow
{
    ProgressStepKind kind;
    std::string_view prefix;
};

constexpr std::array<StepPrefixRow, 5> kStepPrefixes = {{
    {ProgressStepKind::ListDirectory, "Listing directory: "},
    {ProgressStepKind::MakeDirectory, "Creating directory: "},
    {ProgressStepKind::RemoveDirectory, "Deleting directory: "},
    {ProgressStepKind::UploadFile, "Uploading file: "},
    {ProgressStepKind::DeleteFile, "Deleting file: "},
}};

} // namespace

std::string_view ConsoleProgressPrinter::StepPrefix(ProgressStepKind kind)
{
    for (const StepPrefixRow &row : kStepPrefixes) {
        if (row.kind == kind)
            return row.prefix;
    }
    // A kind missing from the table gives an empty prefix, so the line is the step's text alone.
    return {};
}

void ConsoleProgressPrinter::OnStepBegin(const ProgressStep &step)
{
    std::string line(StepPrefix(step.kind));
    line += step.text;
    std::lock_guard<std::mutex> lock(mutex_);
    PrintLine(line);
}

} // namespace mirsand
