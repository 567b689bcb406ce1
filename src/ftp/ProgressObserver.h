#pragma once

// Receives the progress of running tasks. Tasks of one queue run on several threads at once,
// so an implementation must accept concurrent calls for different steps. Callers test the
// observer pointer first: no observer means nobody wants reports.

#include "ftp/ProgressStep.h"

namespace mirsand {

class ProgressObserver
{
public:
    virtual ~ProgressObserver() = default;

    // Once before the step's work.
    virtual void OnStepBegin(const ProgressStep &step) = 0;
    // Zero or more times while the work runs.
    virtual void OnStepProgress(const ProgressStep &step) = 0;
    // Once after the work succeeded; a failed step never ends (its failure ends the run).
    virtual void OnStepEnd(const ProgressStep &step) = 0;
};

} // namespace mirsand
