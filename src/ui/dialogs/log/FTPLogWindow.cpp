/*
 * Shows the FTP server log as an application-modal window with one read-only tab per session, each
 * filled from one snapshot of the shared store. Run reparents the window, restores its saved
 * placement, and fills the tabs behind a wait dialog. It then blocks in a local QEventLoop that
 * closeEvent quits. SaveLog writes the snapshot the tabs show, not the store's later state, and
 * closing saves the window's placement.
 */
#include "ui/dialogs/log/FTPLogWindow.h"

#include "base/ProgramException.h"
#include "engine/settings/RegistryKey.h"
#include "ui/app/Seams.h"
#include "ui/app/WindowPlacement.h"
#include "ui/controls/FocusReturn.h"
#include "ui/dialogs/common/FileDialogs.h"
#include "ui/dialogs/progress/WaitDialog.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/dialogs/log/LogFileWriter.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace mirsand {
namespace {

constexpr std::string_view kLogPlacementKey = "win-log";
// Restoring uses kPlaceCentre in addition to the saved flags, while saving leaves it out.
constexpr uint32_t kLogRestoreMask = kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceCentre;
constexpr uint32_t kLogSaveMask = kPlaceWidth | kPlaceHeight | kPlaceZoom;

} // namespace

FTPLogWindow::FTPLogWindow(std::shared_ptr<FTPLogStore> store)
    : m_store(std::move(store))
{
    setObjectName("FTPLogWindow");
    setWindowTitle("FTP Server Log");
    resize(600, 400);

    QMenu *file = menuBar()->addMenu("&File");
    QAction *save = file->addAction("&Save Log...");
    save->setObjectName("SaveLog");
    connect(save, &QAction::triggered, this, &FTPLogWindow::SaveLog);
    QAction *exit = file->addAction("&Exit");
    exit->setObjectName("Exit");
    // Queued, so the window closes after the menu's trigger handling has returned rather than from
    // inside it.
    connect(exit, &QAction::triggered, this, &QWidget::close, Qt::QueuedConnection);
    QMenu *help = menuBar()->addMenu("&Help");
    QAction *contents = help->addAction("&Contents");
    contents->setObjectName("Contents");
    connect(contents, &QAction::triggered, this, [this] {
        // showHelp is an optional callback, and the menu item does nothing while it is unset.
        if (showHelp)
            showHelp();
    });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("SessionTabs");
    m_tabs->setContentsMargins(1, 1, 1, 1);
    setCentralWidget(m_tabs);
}

FTPLogWindow::~FTPLogWindow() = default;

void FTPLogWindow::Run(QWidget *owner)
{
    BusyHold busy;
    const FocusReturn focusReturn(owner);
    // Qt::Window keeps it a separate top-level window under the owner's window, and application
    // modality blocks input to the other windows while it is shown.
    setParent(owner ? owner->window() : nullptr, Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    RestoreWindowPlacement(ProgramRegistryKey().SubKey(kLogPlacementKey), kLogRestoreMask, this);
    Fill();
    QEventLoop loop;
    m_loop = &loop;
    // The loop runs only for a visible window, since a hidden one gets no close to quit it.
    if (isVisible())
        loop.exec();
    // Cleared so that a later closeEvent does not quit a loop that no longer exists.
    m_loop = nullptr;
}

void FTPLogWindow::Fill()
{
    // The copy and the texts are made on the wait dialog's worker; the edits are set here.
    std::vector<std::string> texts;
    const std::shared_ptr<FTPLogStore> store = m_store;
    LogSnapshot snapshot;
    RunWithWaitDialog(this, kWaitPleaseWait, true, [&] {
        snapshot = store->Snapshot();
        texts = BuildLogTabTexts(snapshot);
    });
    // Kept so that SaveLog writes exactly what the tabs show.
    m_snapshot = std::move(snapshot);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto *edit = new QPlainTextEdit(m_tabs);
        // Object names count from 1 (SessionLog1, SessionLog2, …), while LogTabTitle takes the
        // zero-based index.
        edit->setObjectName(QString("SessionLog%1").arg(i + 1));
        edit->setReadOnly(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setTabChangesFocus(true);
        edit->setPlainText(QString::fromStdString(texts[i]));
        m_tabs->addTab(edit, QString::fromStdString(LogTabTitle(i)));
    }
}

void FTPLogWindow::SaveLog()
{
    QString path;
    // Cancelling returns without writing. A name typed without an extension gets ".log" from
    // SaveFileDialog.
    if (!SaveFileDialog(this, "Select Log-File Name", {{"log", "Log-Files"}}, "log", path))
        return;
    const std::string target = path.toStdString();
    // The worker reads this by reference; it stays valid because RunWithWaitDialog returns only
    // after the worker is done, as Fill's use of its results shows.
    const LogSnapshot &snapshot = m_snapshot;
    try {
        // Writing waits on the disk: off the UI thread, behind the wait dialog when it is slow.
        RunWithWaitDialog(this, kWaitPleaseWait, false,
                          [&target, &snapshot] { SaveLogFile(target, snapshot); });
    } catch (const LogFileWriterException &failure) {
        ShowMessageBox(this, QString::fromStdString(failure.message), "Error", MessageIcon::Error);
    } catch (const ProgramException &) {
        throw; // not the save's failure to show: the program's other families go up
    } catch (const std::exception &failure) {
        // Any other standard exception is shown as its what() text, read as UTF-8.
        ShowMessageBox(this, QString::fromUtf8(failure.what()), "Error", MessageIcon::Error);
    }
}

void FTPLogWindow::closeEvent(QCloseEvent *event)
{
    // The placement is saved before the base handler runs, while the geometry is still the one
    // shown.
    SaveWindowPlacement(ProgramRegistryKey().SubKey(kLogPlacementKey), kLogSaveMask, this);
    QMainWindow::closeEvent(event);
    // Activation goes back to the owner's window, which was blocked while this modal window was
    // shown.
    if (QWidget *owner = parentWidget())
        owner->activateWindow();
    if (m_loop)
        m_loop->quit();
}

} // namespace mirsand
