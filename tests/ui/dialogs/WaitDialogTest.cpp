// The wait dialog: shown or not by how long the task takes, at least 250 ms once shown, deaf to
// Escape and the close box, as wide as its text needs, and the task's exception carried back.

#include "support/qt/QtTestSupport.h"
#include "ui/dialogs/DialogTestSupport.h"

#include "ui/dialogs/progress/WaitDialog.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace mirsand::test {

namespace {

// Records when a wait dialog was shown and hidden.
class ShowWatcher : public QObject
{
public:
    // The filter is installed on the whole application because RunWithWaitDialog creates the
    // dialog itself and the test holds no pointer to it. Removing it in the destructor stops one
    // loop pass's watcher from recording the next pass's dialog.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only widgets named "WaitDialog" count. The first Show is kept, and a Hide counts only
        // after it, so neither a hide before showing nor a second show moves the times. Returning
        // false passes every event on unchanged.
        if (watched->objectName() == "WaitDialog" && watched->isWidgetType()) {
            if (event->type() == QEvent::Show && shownAt < 0)
                shownAt = clock.elapsed();
            if (event->type() == QEvent::Hide && shownAt >= 0 && hiddenAt < 0)
                hiddenAt = clock.elapsed();
        }
        return false;
    }

    // The test starts this clock just before running the task. Both times are milliseconds on it,
    // and -1 means that event was never seen.
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 hiddenAt = -1;
};

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

class WaitDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void shownOnlyForATaskThatTakesLongerThan250Milliseconds()
    {
        // A 10 ms task ends before the 250 ms delay, so no dialog appears. A 400 ms task outlasts
        // the delay. atOnce shows the dialog even for a task of 0 ms.
        struct
        {
            int taskMilliseconds;
            bool atOnce;
            bool shown;
        } const cases[] = {
            {10, false, false},
            {400, false, true},
            {0, true, true},
        };
        for (const auto &test : cases) {
            ShowWatcher watcher;
            watcher.clock.start();
            bool ran = false;
            RunWithWaitDialog(nullptr, kWaitClosingSessions, test.atOnce, [&] {
                Sleep(test.taskMilliseconds);
                ran = true;
            });
            const qint64 returnedAt = watcher.clock.elapsed();
            QVERIFY(ran);
            QCOMPARE(watcher.shownAt >= 0, test.shown);
            if (test.shown) {
                QVERIFY(watcher.hiddenAt >= 0);
                // Once shown, the dialog stays up at least 250 ms, so even the 0 ms task keeps it
                // visible that long.
                QVERIFY2(
                    watcher.hiddenAt - watcher.shownAt >= 250,
                    qPrintable(QString("shown %1 ms").arg(watcher.hiddenAt - watcher.shownAt)));
                // The dialog appears at about 250 ms, so a 400 ms task keeps it up at least 400 -
                // 250 = 150 ms. For the 0 ms case the bound is -250, which any non-negative span
                // meets.
                QVERIFY(watcher.hiddenAt - watcher.shownAt >= test.taskMilliseconds - 250);
            }
            // RunWithWaitDialog returns only after the task has run, so its return time cannot
            // come before the sleep ends. No dialog may be left visible afterwards.
            QVERIFY(returnedAt >= test.taskMilliseconds);
            QVERIFY(!VisibleWindow("WaitDialog"));
        }
    }

    void escapeAndTheCloseBoxDoNotEndIt()
    {
        // The task waits on this future, so the dialog is still up when the key and close()
        // arrive. Setting the promise is what lets RunWithWaitDialog return. It is a shared_future
        // so the task lambda can hold its own copy.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool stayed = false;
        WhenTrue([] { return VisibleWindow("WaitDialog") != nullptr; },
                 [&] {
                     QWidget *dialog = VisibleWindow("WaitDialog");
                     QTest::keyClick(dialog, Qt::Key_Escape);
                     dialog->close();
                     // This delivers the events posted by the key click and by close() before
                     // visibility is read.
                     QVERIFY(FlushPostedEvents());
                     stayed = dialog->isVisible();
                     release.set_value();
                 });
        RunWithWaitDialog(nullptr, kWaitPleaseWait, true, [released] { released.wait(); });
        QVERIFY(stayed);
    }

    void aLongTextWidensTheBox()
    {
        const QString longText = "Closing FTP-server sessions of a project with a long name";
        WaitDialog narrow(kWaitPleaseWait, nullptr);
        WaitDialog wide(longText, nullptr);
        // Both texts are measured in the label's font. The longer text must add exactly its extra
        // advance width to both the dialog and the label, and nothing to the height.
        const QFontMetrics metrics(narrow.TextLabel()->font());
        const int extra =
            metrics.horizontalAdvance(longText) - metrics.horizontalAdvance(kWaitPleaseWait);
        QCOMPARE(wide.width() - narrow.width(), extra);
        QCOMPARE(wide.TextLabel()->width() - narrow.TextLabel()->width(), extra);
        QCOMPARE(wide.height(), narrow.height());
    }

    void theTasksExceptionReachesTheCaller()
    {
        bool caught = false;
        try {
            // The exception thrown by the task comes out of RunWithWaitDialog with its message
            // unchanged, and the dialog is hidden afterwards.
            RunWithWaitDialog(nullptr, kWaitDeletingLocalDirectory, false,
                              [] { throw std::runtime_error("Delete directory error"); });
        } catch (const std::runtime_error &failure) {
            caught = QString(failure.what()) == "Delete directory error";
        }
        QVERIFY(caught);
        QVERIFY(!VisibleWindow("WaitDialog"));
    }

    void pictures()
    {
        const char *texts[] = {kWaitCreatingLocalDirectory, kWaitDeletingLocalDirectory,
                               kWaitClosingSessions, kWaitPleaseWait};
        int grabbed = 0;
        // Each pass shows the dialog at once with one of the four texts and keeps it up for 100 ms
        // while the grab is taken. grabbed counts the grabs that SaveGrab reports as saved.
        for (int i = 0; i < 4; ++i) {
            WhenTrue([] { return VisibleWindow("WaitDialog") != nullptr; },
                     [&grabbed, i] {
                         grabbed += SaveGrab(VisibleWindow("WaitDialog"),
                                             QString("wait-dialog-%1").arg(i + 1))
                                        ? 1
                                        : 0;
                     });
            RunWithWaitDialog(nullptr, texts[i], true, [] { Sleep(100); });
        }
        QCOMPARE(grabbed, 4);
    }
};

} // namespace mirsand::test

using mirsand::test::WaitDialogTest;
MIRSAND_QT_TEST(WaitDialogTest);

#include "WaitDialogTest.moc"
