/*
 * Shows the wait box and drives a task run by WaitDialogRun from the UI thread. RunWithWaitDialog
 * asks the run for its next stage, then either shows the box or arms a single-shot timer for that
 * stage's deadline. It repeats this on each timeout or on the worker's queued word until the run
 * reports Finished. At that point the box is allowed to close and the local event loop quits.
 */
#include "ui/dialogs/progress/WaitDialog.h"

#include "ui/controls/FocusReturn.h"
#include "ui/controls/QueuedCall.h"
#include "ui/dialogs/common/DialogUnits.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/dialogs/progress/WaitDialogRun.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace mirsand {
namespace {

// The box and its text in dialog units, before the text's own width is added.
constexpr int kTemplateWidth = 61;
constexpr int kTemplateHeight = 26;
const QRect kTextUnits(7, 7, 47, 12);

} // namespace

WaitDialog::WaitDialog(const QString &text, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("WaitDialog");
    setModal(true);
    // A frame of the platform's dialog look, as the box has no caption.
    setStyleSheet("QDialog#WaitDialog { border: 1px solid palette(dark); }");
    const DialogUnits units(font());
    m_label = new QLabel(text, this);
    m_label->setObjectName("WaitText");
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    const int textWidth = QFontMetrics(m_label->font()).horizontalAdvance(text);
    // The box grows with the text: the label is 14 dialog units narrower than the box, leaving 7
    // on each side, plus the text's pixel width.
    setFixedSize(units.X(kTemplateWidth) + textWidth, units.Y(kTemplateHeight));
    m_label->setGeometry(units.X(kTextUnits.x()), units.Y(kTextUnits.y()),
                         units.X(kTextUnits.width()) + textWidth, units.Y(kTextUnits.height()));
    CentreOverOwner(this, owner);
}

void WaitDialog::End()
{
    m_ending = true;
    // Only End sets this flag, so until then Escape and the close box are swallowed.
    hide();
}

void WaitDialog::reject()
{
    if (m_ending)
        QDialog::reject();
}

void WaitDialog::closeEvent(QCloseEvent *event)
{
    if (m_ending)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void RunWithWaitDialog(QWidget *owner, const QString &text, bool showAtOnce,
                       std::function<void()> task)
{
    BusyHold busy;
    const FocusReturn focusReturn(owner);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    WaitDialog dialog(text, owner);
    // The worker's word arrives as a queued call to this object, which outlives the worker
    // (the run below joins it first).
    QObject wakeUp;
    WaitDialogRun run(showAtOnce);
    bool finished = false;

    const auto advance = [&] {
        WaitDecision decision = run.Next();
        const auto remaining = [&] {
            return static_cast<int>(
                std::max<int64_t>(0, decision.deadline - SteadyWaitClock().NowMilliseconds()));
        };
        switch (decision.stage) {
        case WaitStage::Show:
            dialog.show();
            // After the box is shown, the run's new decision holds the deadline until which the
            // box must stay up.
            decision = run.MarkShown();
            timer.start(remaining());
            break;
        case WaitStage::Hidden:
        case WaitStage::Shown:
            timer.start(remaining());
            break;
        case WaitStage::Finished:
            timer.stop();
            dialog.End();
            finished = true;
            loop.quit();
            break;
        }
    };
    QObject::connect(&timer, &QTimer::timeout, &wakeUp, advance);
    run.Start(std::move(task), [&wakeUp, &advance] { QueueCallTo(&wakeUp, advance); });
    // The first decision is taken directly. If the task has already ended here, finished is set
    // and the loop is skipped, because a quit before exec would not stop the loop.
    advance();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    run.Finish();
}

} // namespace mirsand
