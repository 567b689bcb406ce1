#pragma once

// Short work that gives no step-by-step progress (creating or deleting a local directory,
// closing the server sessions, filling the log window) runs on a worker thread while the UI
// thread stays modal: nothing shows for a task that ends within 250 ms, otherwise a small box
// with one line of text stays up until the task ends and at least 250 ms. The box has no
// Cancel; Escape and the close box do nothing.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

namespace mirsand {

inline constexpr const char *kWaitCreatingLocalDirectory = "Creating local directory";
inline constexpr const char *kWaitDeletingLocalDirectory = "Deleting local directory";
inline constexpr const char *kWaitClosingSessions = "Closing FTP-server sessions";
inline constexpr const char *kWaitPleaseWait = "Please wait...";

class WaitDialog : public QDialog
{
    Q_OBJECT

public:
    WaitDialog(const QString &text, QWidget *owner);

    // Lets the dialog close (only the run that showed it ends it).
    void End();
    QLabel *TextLabel() const { return m_label; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label = nullptr; // child
    bool m_ending = false;
};

// Runs the task on a worker thread and returns when it has ended; throws again whatever the
// task threw, of any type. The UI thread goes on painting but takes no input meanwhile.
void RunWithWaitDialog(QWidget *owner, const QString &text, bool showAtOnce,
                       std::function<void()> task);

} // namespace mirsand
