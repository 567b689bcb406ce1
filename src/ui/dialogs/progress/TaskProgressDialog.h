#pragma once

// The modal dialog behind every long command of the windowed program. The task runs on a worker
// thread; the engine reports steps to the dialog (its ProgressObserver) from any thread, and a
// 100 ms timer shows one coloured status line per connection. Cancel (the button, Escape or
// the close box) raises the command's stop signal; the dialog ends only when the task returns,
// and Run then throws again what the task threw.

#include "ftp/ProgressObserver.h"
#include "ui/model/dialogs/progress/ConnectionStatusRows.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>
#include <thread>
#include <vector>

class QPushButton;
class QTimer;

namespace mirsand {

class StopSignal;
class TextProgressBar;

class TaskProgressDialog : public QDialog, public ProgressObserver
{
    Q_OBJECT

public:
    // rowCount: the project's connection count for tasks over the pool, else 1.
    TaskProgressDialog(const QString &title, size_t rowCount, StopSignal *stopSignal);
    ~TaskProgressDialog() override; // joins the worker

    // Shows the dialog modally over the owner while the task runs on a worker thread. A
    // failure of the TaskException family is thrown again here; anything else the task lets
    // out comes back as TaskFTPException 1 ("Internal error").
    void Run(QWidget *owner, std::function<void()> task);

    // ProgressObserver, from any thread while Run is active.
    void OnStepBegin(const ProgressStep &step) override;
    void OnStepProgress(const ProgressStep &step) override;
    void OnStepEnd(const ProgressStep &step) override;

    // For tests.
    QPushButton *CancelButton() const { return m_cancel; }
    const std::vector<TextProgressBar *> &Bars() const { return m_bars; }
    // One timer tick at once.
    void Tick();

    static constexpr int kTickMilliseconds = kStatusTickMilliseconds;

protected:
    void reject() override; // Escape: Cancel
    void closeEvent(QCloseEvent *event) override;

private:
    void Cancel();
    void EndFromWorker();

    StopSignal *m_stopSignal; // not owned
    ConnectionStatusTable m_table;
    std::vector<StatusBarState> m_barStates; // what each bar shows, UI thread only
    std::vector<TextProgressBar *> m_bars;   // children
    QPushButton *m_cancel = nullptr;         // child
    QTimer *m_timer = nullptr;               // child
    std::thread m_worker;
    std::exception_ptr m_failure; // written by the worker before it ends the dialog
    bool m_ending = false;
};

} // namespace mirsand
