#pragma once

// The console's progress observer during an update: one line per step that begins, written
// whole even when several connections report at once. The upload job calls it from its
// worker threads.

#include "ftp/ProgressObserver.h"

#include <mutex>
#include <string_view>

namespace mirsand {

class ConsoleProgressPrinter : public ProgressObserver
{
public:
    // The kind's prefix followed by the step's text (the server path it works on).
    void OnStepBegin(const ProgressStep &step) override;
    void OnStepProgress(const ProgressStep &) override {}
    void OnStepEnd(const ProgressStep &) override {}

    // The prefix of a step kind's line; empty for kinds the console does not name.
    static std::string_view StepPrefix(ProgressStepKind kind);

private:
    std::mutex mutex_; // keeps the lines of concurrent steps whole and in one piece each
};

} // namespace mirsand
