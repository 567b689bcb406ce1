/*
 * Runs a task on a worker thread under a modal progress dialog. The engine's step reports go into
 * a ConnectionStatusTable from any thread, and a UI-thread timer asks that table which rows
 * changed and copies only those into the bars. When the worker ends, it stores any failure and
 * then queues EndFromWorker onto the UI thread, which lets the dialog close. Run then joins the
 * worker, shows the last state and rethrows the stored failure.
 */
#include "ui/dialogs/progress/TaskProgressDialog.h"

#include "base/ProgramException.h"
#include "base/StopSignal.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ui/controls/FocusReturn.h"
#include "ui/controls/QueuedCall.h"
#include "ui/dialogs/common/DialogUnits.h"
#include "ui/dialogs/progress/TextProgressBar.h"
#include "ui/model/commands/BusyMark.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace mirsand {
namespace {

// The dialog's frame in dialog units, before the status lines are added below its top.
constexpr int kTemplateWidth = 359;
constexpr int kTemplateHeight = 22;
// The Cancel button in dialog units, moved down by the pixel height that the bars add.
const QRect kCancelUnits(155, 1, 50, 14);

constexpr int kBarMargin = 10;
constexpr int kBarPitch = 30;
constexpr int kBarHeight = 22;

} // namespace

TaskProgressDialog::TaskProgressDialog(const QString &title, size_t rowCount,
                                       StopSignal *stopSignal)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_stopSignal(stopSignal)
    , m_table(rowCount)
    , m_barStates(rowCount)
{
    setObjectName("TaskProgressDialog");
    setWindowTitle(title);
    setModal(true);

    const DialogUnits units(font());
    const int width = units.X(kTemplateWidth);
    // Pixels added below the template. With three rows this gives 10 + 30·3 = 100, and bar i sits
    // at y = 10 + 30·i, 20 pixels narrower than the dialog.
    const int grow = kBarMargin + kBarPitch * static_cast<int>(rowCount);
    setFixedSize(width, units.Y(kTemplateHeight) + grow);

    for (size_t i = 0; i < rowCount; ++i) {
        auto *bar = new TextProgressBar(this);
        bar->setObjectName(QString("StatusLine%1").arg(i));
        bar->setGeometry(kBarMargin, kBarMargin + kBarPitch * static_cast<int>(i),
                         width - 2 * kBarMargin, kBarHeight);
        m_bars.push_back(bar);
    }
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("Cancel");
    m_cancel->setGeometry(
        units.Rect(kCancelUnits.x(), kCancelUnits.y(), kCancelUnits.width(), kCancelUnits.height())
            .translated(0, grow));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &TaskProgressDialog::Cancel);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &TaskProgressDialog::Tick);
}

// A std::thread that is still joinable when destroyed terminates the program, so any worker not
// yet joined is joined here.
TaskProgressDialog::~TaskProgressDialog()
{
    if (m_worker.joinable())
        m_worker.join();
}

void TaskProgressDialog::Run(QWidget *owner, std::function<void()> task)
{
    // Commands and settings reloads wait while the worker changes the trees.
    BusyHold busy;
    const FocusReturn focusReturn(owner);
    // setParent resets the window flags, so the current flags are passed back; the dialog is
    // parented to the owner's top-level window.
    setParent(owner ? owner->window() : nullptr, windowFlags());
    CentreOverOwner(this, owner);

    // Reset here so that a second Run starts with no old failure and with the dialog not yet
    // closable.
    m_failure = nullptr;
    m_ending = false;
    m_worker = std::thread([this, task = std::move(task)] {
        // Nothing may leave a worker thread: what is not of the task family is an internal
        // error of the program, reported like any task failure.
        try {
            task();
        } catch (const TaskException &) {
            m_failure = std::current_exception();
        } catch (const ProgramException &) {
            // Another family of the program's (an FTPException a boundary let through): an
            // internal error without a cause, as for anything unknown below.
            m_failure = std::make_exception_ptr(TaskFTPException(kTaskErrorInternal));
        } catch (const std::exception &failure) {
            TaskFTPException internal(kTaskErrorInternal);
            internal.cause = failure.what();
            m_failure = std::make_exception_ptr(internal);
        } catch (...) {
            m_failure = std::make_exception_ptr(TaskFTPException(kTaskErrorInternal));
        }
        // Queued to the UI thread only after m_failure is written; Run reads m_failure only after
        // join.
        QueueCallTo(this, [this] { EndFromWorker(); });
    });
    m_timer->start();
    exec();
    m_timer->stop();
    // exec returns only after EndFromWorker, so the worker has already queued its last call and
    // the join waits only for the thread to exit.
    m_worker.join();
    Tick(); // the last reports, for whoever looks at the bars after the run
    // exchange clears the stored failure before it is thrown.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void TaskProgressDialog::OnStepBegin(const ProgressStep &step)
{
    m_table.Begin(step);
}

void TaskProgressDialog::OnStepProgress(const ProgressStep &step)
{
    m_table.Progress(step);
}

void TaskProgressDialog::OnStepEnd(const ProgressStep &step)
{
    m_table.End(step);
}

void TaskProgressDialog::Tick()
{
    // The table fills m_barStates and marks which rows differ from the last tick; bars that did
    // not change are left alone.
    const std::vector<bool> changed = m_table.Tick(m_barStates);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        if (!changed[i])
            continue;
        const StatusBarState &state = m_barStates[i];
        TextProgressBar *bar = m_bars[i];
        bar->SetText(QString::fromStdString(state.text));
        bar->SetColors(state.colors);
        bar->SetMeasure(state.range, state.position);
        bar->setVisible(state.shown);
    }
}

void TaskProgressDialog::Cancel()
{
    // The button is disabled after the first request, while the dialog itself stays up until the
    // task returns.
    m_cancel->setEnabled(false);
    if (m_stopSignal)
        m_stopSignal->Set();
}

// Before the worker ends, Escape only asks the task to stop.
void TaskProgressDialog::reject()
{
    if (m_ending)
        QDialog::reject();
    else
        Cancel();
}

void TaskProgressDialog::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open, so the close box acts as Cancel.
    event->ignore();
    Cancel();
}

void TaskProgressDialog::EndFromWorker()
{
    m_ending = true;
    // m_ending is set before done, so any Escape or close that arrives from now on is let through.
    done(2);
}

} // namespace mirsand
