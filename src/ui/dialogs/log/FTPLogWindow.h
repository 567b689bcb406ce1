#pragma once

// The "FTP Server Log" window: one read-only text tab per session of the project's pool, filled
// from a copy of the log store behind the wait dialog, and the Save Log command that writes that
// copy to a file. Modal over its owner with its own loop; it comes back where it was ("win-log").

#include "ui/model/dialogs/log/FTPLogStore.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QEventLoop;
class QPlainTextEdit;
class QTabWidget;

namespace mirsand {

class FTPLogWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit FTPLogWindow(std::shared_ptr<FTPLogStore> store);
    ~FTPLogWindow() override;

    // Shows the window over the owner and returns when it is closed.
    void Run(QWidget *owner);
    // The Save Log command: asks for a file and writes the shown log to it; a failure is said
    // in an "Error" box and the window stays.
    void SaveLog();

    // What "&Contents" does: open the program's help (the caller supplies the way).
    std::function<void()> showHelp;

    QTabWidget *Tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Fill();

    std::shared_ptr<FTPLogStore> m_store;
    LogSnapshot m_snapshot;       // what the window shows and saves
    QTabWidget *m_tabs = nullptr; // child
    QEventLoop *m_loop = nullptr; // while Run is active
};

} // namespace mirsand
