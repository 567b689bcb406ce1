#pragma once

// The one way a task reports a piece of its work: as a progress step that begins before the
// work and ends after it. A step whose work throws is never ended: its failure ends the run,
// and the observer keeps the step's row until then (ftp/ProgressObserver.h).
//
// Server work runs under RunServerStep, which also turns the FTPException of a failed command
// into the TaskFTPException that the task queue carries, with the item's paths as details (the
// error's table entry decides which of them is shown).

#include "engine/tasks/TaskException.h"
#include "ftp/FTPException.h"
#include "ftp/ProgressObserver.h"
#include "ftp/ProgressStep.h"

#include <string>
#include <string_view>
#include <utility>

namespace mirsand {

// OnStepBegin, the work, OnStepEnd; the observer may be null. The work may move the step's
// range, position and text: the end reports the step as the work left it.
template<typename Work>
void RunProgressStep(ProgressObserver *observer, ProgressStep &step, Work &&work)
{
    if (observer)
        observer->OnStepBegin(step);
    std::forward<Work>(work)();
    if (observer)
        observer->OnStepEnd(step);
}

// The work under the step; an FTPException of the work becomes a TaskFTPException with
// serverDetail and localDetail. Other exceptions pass unchanged.
template<typename Work>
void RunServerStep(ProgressObserver *observer, ProgressStep &step, std::string_view serverDetail,
                   std::string_view localDetail, Work &&work)
{
    RunProgressStep(observer, step, [&] {
        try {
            std::forward<Work>(work)();
        } catch (const FTPException &failure) {
            throw TaskFTPException::FromSessionError(failure, serverDetail, localDetail);
        }
    });
}

// One command on one server path: a step of the kind whose text is the path, the path the
// failure's server detail.
template<typename Work>
void RunServerStep(ProgressObserver *observer, ProgressStepKind kind, const std::string &path,
                   Work &&work)
{
    ProgressStep step;
    step.kind = kind;
    step.text = path;
    RunServerStep(observer, step, path, {}, std::forward<Work>(work));
}

} // namespace mirsand
