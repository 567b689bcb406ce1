// Upload Changes (F9) and Synchronize Selected Item (Ctrl+Y) end to end: the main window opened
// on a project by the program's start-up function, the review answered, the result read from
// the server's disk.

#include "ui/view/ItemsTestSupport.h"

#include "engine/tasks/TaskErrorTable.h"
#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/dialogs/upload/UploadChangesWindow.h"
#include "ui/dialogs/upload/UploadTreeView.h"
#include "ui/model/commands/ActionId.h"
#include "ui/model/view/ItemCommands.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PanelTreeView.h"

#include <QPushButton>

namespace mirsand::test {
namespace {

// Activates the frame and waits for it to be the active window before typing, so the keys reach
// the main window's shortcuts. QVERIFY returns from this helper on failure, so no keys are sent
// then; the calling test keeps running and its later checks are the ones that fail.
void Press(MainFrame &frame, QKeySequence keys)
{
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTest::keySequence(&frame, keys);
}

// The review's row of the item with that server name; -1 when none.
int ReviewRow(UploadTreeView &view, const std::string &name)
{
    // Review rows mix header rows, which carry no item, with item rows. Headers are skipped before
    // `item` is dereferenced. The first item row whose server name matches wins.
    const auto &rows = view.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].header && rows[i].item->modelNode->serverName == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Each private slot is one test, and each test drives a real main window against a real server.
// Keystrokes go through `Press`, and the modal windows are answered by rules held in `m_script`.
class UploadCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Shared UI test state is reset before every test. After every test, `Clear` replaces the
    // object the script's rules hang on, so a rule that never fired cannot act in the next test.
    void init() { ResetUiTestState(); }
    void cleanup() { m_script.Clear(); }

    // Runs the test once per server, and the data tag also keeps the screenshot names of the two
    // runs apart.
    void uploadChangesMakesTheServerEqual_data()
    {
        QTest::addColumn<ServerChoice>("choice");
        QTest::newRow("pyftpdlib") << ServerChoice::Pyftpdlib;
        QTest::newRow("vsftpd-explicit-tls") << ServerChoice::VsftpdExplicitTls;
    }
    // Sets up work of every kind: local-only files and folders to create, a stylesheet whose
    // server copy differs in content and time, and the server-only `old.txt` and `stale/` folder.
    // The trees can only be equal afterwards if all of these are acted on.
    void uploadChangesMakesTheServerEqual()
    {
        QFETCH(ServerChoice, choice);
        ItemSite site(choice);
        site.local.Write("index.html", "<h1>Home</h1>");
        site.local.Write("about/index.html", "about");
        site.local.Write("about/team/ann.html", "ann");
        site.local.Write("css/site.css", "body { margin: 0; }");
        // The server copy is dated an hour before the base time, so it differs from the local file
        // in time as well as in content.
        site.ServerWrite("css/site.css", "body{}", kBaseTime - 3600);
        site.ServerWrite("old.txt", "old");
        site.ServerWrite("stale/a.txt", "stale");
        const QString path = site.Save();

        const QString tag = QTest::currentDataTag();
        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            // Precondition: the comparison found work to do, so the equality checked later comes
            // from the upload itself.
            QVERIFY(PendingActions(view) > 0);
            frame.resize(780, 460);
            QVERIFY(SaveGrab(&frame, "items-main-window-pending-" + tag));
            bool reviewed = false;
            // The rule must be in place before F9 is pressed. The review is modal, and this rule
            // is what clicks Upload from inside its loop.
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                reviewed = true;
                QVERIFY(SaveGrab(&dialog, "items-review-" + tag));
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).UploadButton(),
                                  Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::Key_F9));
            // Waits until the review was answered and the command has fully ended (nothing modal,
            // no task busy). Sixty seconds leaves room for the TLS server.
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && Idle(), 60000);
            QCOMPARE(site.ServerTree(), site.LocalTree());
            QCOMPARE(PendingActions(view), 0);
            // A successful upload shows no message box at all.
            QVERIFY(Seams().messageBoxes.shown.empty());
            QVERIFY(SaveGrab(&frame, "items-main-window-uploaded-" + tag));
            // From here on, every box shown is also drawn into a picture, when screenshots are
            // asked for.
            PictureBoxes(&frame, "items-box-no-changes-" + tag);

            // Both trees read again from scratch: still nothing to do.
            view.ExecuteAction(ActionNumber(ActionId::ReloadLocalTree));
            view.ExecuteAction(ActionNumber(ActionId::ReloadServerTree));
            QCOMPARE(PendingActions(view), 0);

            // Logins and stores are counted before the second F9. Unchanged counts afterwards show
            // that the "no changes" answer comes without connecting to the server.
            const size_t logins = site.Count("USER");
            const size_t stores = site.Count("STOR");
            Press(frame, QKeySequence(Qt::Key_F9));
            // QTRY is needed because the box is recorded by the message-box seam some time after
            // the key press.
            QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            const ShownMessageBox &box = Seams().messageBoxes.shown.front();
            QCOMPARE(box.text, QString("There are no changes for uploading."));
            QCOMPARE(box.caption, QString("Information"));
            QCOMPARE(box.icon, MessageIcon::Information);
            QCOMPARE(site.Count("USER"), logins);
            QCOMPARE(site.Count("STOR"), stores);
        }));
    }

    // The review window and the task window give the keyboard back to the panel that had it:
    // F9 typed in the tree after an upload works without a click into the window first.
    void afterAnUploadTheKeysGoOnInThePanel()
    {
        // A single local file gives exactly one thing to upload.
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("a.txt", "a");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            frame.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&frame));
            // The local panel's tree widget is expected to hold the keyboard focus once the window
            // is active.
            QWidget *tree = view.LocalPanel()->Tree().get();
            QCOMPARE(QApplication::focusWidget(), tree);
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).UploadButton(),
                                  Qt::LeftButton);
            });
            // F9 is sent straight to the tree rather than through `Press`, so the command must be
            // reachable from the focused panel.
            QTest::keyClick(tree, Qt::Key_F9);
            QTRY_VERIFY_WITH_TIMEOUT(Idle() && PendingActions(view) == 0, 30000);
            QCOMPARE(site.ServerTree(), site.LocalTree());
            // No click, no activation by the test: the window comes back by itself.
            QVERIFY(QTest::qWaitFor(
                [&] { return frame.isActiveWindow() && QApplication::focusWidget() == tree; }));
            QVERIFY(SaveGrab(&frame, "items-main-window-keys-after-upload"));
            // The second F9 goes to whatever holds the focus now, which the wait above has just
            // checked is the tree.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
            QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown.front().text,
                     QString("There are no changes for uploading."));
        }));
    }

    // Three files and one folder give four marks. The first review is cancelled, and the second
    // unchecks only `b.txt`.
    void reviewCancelSendsNothingAndUncheckedItemsStayPending()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("a.txt", "a");
        site.local.Write("b.txt", "b");
        site.local.Write("new/c.txt", "c");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            // The count is kept so that the cancel can be shown to leave every mark in place.
            const int pending = PendingActions(view);
            QCOMPARE(pending, 4); // a.txt, b.txt, new/, new/c.txt
            bool reviewed = false;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                reviewed = true;
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).CancelButton(),
                                  Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY(reviewed && Idle());
            // No STOR and no MKD were sent, and the server stays empty: cancelling the review
            // sends nothing.
            QCOMPARE(site.Count("STOR"), size_t(0));
            QCOMPARE(site.Count("MKD"), size_t(0));
            QCOMPARE(site.ServerTree(), TreeSnapshot{});
            QCOMPARE(PendingActions(view), pending);

            // The flag is reset so that the wait below only ends after the second review has run.
            reviewed = false;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                auto &window = static_cast<UploadChangesWindow &>(dialog);
                const int row = ReviewRow(*window.View(), "b.txt");
                QVERIFY(row >= 0);
                // Toggling the row takes `b.txt` out of this upload. The other rows stay as the
                // review offered them, which in the other tests means all are sent.
                window.View()->ToggleRow(row);
                reviewed = true;
                QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && Idle(), 30000);
            const TreeSnapshot expected{{"a.txt", "a"}, {"new", "<dir>"}, {"new/c.txt", "c"}};
            QCOMPARE(site.ServerTree(), expected);
            // One mark is left: the unchecked `b.txt`.
            QCOMPARE(PendingActions(view), 1);
            QVERIFY(Seams().messageBoxes.shown.empty());
        }));
    }

    // Only `x/y/z.txt` is selected. Its folders `x` and `x/y` must be made for it, while
    // `x/other.txt` and `top.txt` stay unsent.
    void synchronizeSelectedFileMakesOnlyItsParents()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("x/y/z.txt", "z");
        site.local.Write("x/other.txt", "other");
        site.local.Write("top.txt", "top");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            TreeRowModel &rows = *view.RowModel();
            // `RowNamed` only sees visible rows, so `x` must be expanded before `y` can be found,
            // and `y` before `z.txt` can be found.
            rows.ToggleExpand(RowNamed(view, "x"));
            rows.ToggleExpand(RowNamed(view, "y"));
            rows.SetSelected(RowNamed(view, "z.txt"));
            // Precondition: the command is enabled for a selected file.
            QVERIFY(frame.Router()->IsEnabled(ActionId::SynchronizeSelectedItem));
            bool reviewed = false;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                reviewed = true;
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).UploadButton(),
                                  Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::CTRL | Qt::Key_Y));
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && Idle(), 30000);
            const TreeSnapshot expected{{"x", "<dir>"}, {"x/y", "<dir>"}, {"x/y/z.txt", "z"}};
            QCOMPARE(site.ServerTree(), expected);
            // Still to do: x/other.txt, top.txt, and x for what changes below it.
            QCOMPARE(PendingActions(view), 3);
        }));
    }

    // Files appear on the local disk after the window read it (here the same file is put on
    // both sides, as a console run beside the window would), and the server panel is loaded
    // again: until the local side is read again it looks like a server-only file to delete.
    void uploadActsOnTheLocalDiskAsItIsNow_data()
    {
        // The same stale-panel case is run through Upload Changes and through Synchronize Selected
        // Item on the `docs` folder.
        QTest::addColumn<bool>("selectedItem");
        QTest::newRow("upload-changes") << false;
        QTest::newRow("synchronize-selected-item") << true;
    }
    void uploadActsOnTheLocalDiskAsItIsNow()
    {
        QFETCH(bool, selectedItem);
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("docs/a.txt", "a");
        const QString path = site.Save();

        const QString tag = QTest::currentDataTag();
        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            // The local model was read before this point and is not read again; only the server
            // side is reloaded. The panel therefore sees `docs/new.txt` as server-only.
            site.local.Write("docs/new.txt", "new");
            site.ServerWrite("docs/new.txt", "new");
            view.ExecuteAction(ActionNumber(ActionId::ReloadServerTree));
            TreeRowModel &rows = *view.RowModel();
            // Expands `docs` so the row of `new.txt` is visible to `RowNamed`.
            rows.ToggleExpand(RowNamed(view, "docs"));
            const int stale = RowNamed(view, "new.txt");
            QVERIFY(stale >= 0);
            // Precondition: the stale panel plans to delete the file.
            QCOMPARE(rows.RowAt(stale)->GetNode()->action, ModelAction::Delete);
            frame.resize(780, 460);
            QVERIFY(SaveGrab(&frame, "items-main-window-stale-local-" + tag));

            QStringList reviewed;
            // Records each reviewed item as "serverName:action number". This lets the test check
            // the plan the command built at the key press, not the plan the panel showed.
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                auto &window = static_cast<UploadChangesWindow &>(dialog);
                for (const auto &row : window.View()->Rows()) {
                    if (!row.header)
                        reviewed << QString::fromStdString(row.item->modelNode->serverName) + ":" +
                                        QString::number(int(row.item->modelNode->action));
                }
                QVERIFY(SaveGrab(&dialog, "items-review-after-local-change-" + tag));
                QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
            });
            // Synchronize Selected Item acts on the selection, so the `docs` row is selected
            // first.
            if (selectedItem) {
                rows.SetSelected(RowNamed(view, "docs"));
                Press(frame, QKeySequence(Qt::CTRL | Qt::Key_Y));
            } else {
                Press(frame, QKeySequence(Qt::Key_F9));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!reviewed.isEmpty() && Idle(), 30000);
            const TreeSnapshot expected{
                {"docs", "<dir>"}, {"docs/a.txt", "a"}, {"docs/new.txt", "new"}};
            QCOMPARE(site.ServerTree(), expected);
            // No DELE was sent, and the review held only `a.txt` as a creation. Together these
            // show the plan came from the local disk as it was at the key press.
            QCOMPARE(site.Count("DELE"), size_t(0));
            // Only a.txt to create: new.txt is on both sides and equal.
            QCOMPARE(reviewed, QStringList{"a.txt:" + QString::number(int(ModelAction::Create))});
            // Nothing is left pending once the upload ends.
            QCOMPARE(PendingActions(view), 0);
            QVERIFY(Seams().messageBoxes.shown.empty());
        }));
    }

    // The file appears on the local disk while the plan that deletes it is being reviewed: the
    // upload leaves it on the server, says so, and reads both trees again.
    void aFileAppearingDuringTheReviewStaysOnTheServer()
    {
        // `new.txt` exists only on the server, so the review offers to delete it. The rule then
        // writes a local `new.txt` while the review is open.
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("index.html", "home");
        site.ServerWrite("new.txt", "old");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            bool reviewed = false;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                auto &window = static_cast<UploadChangesWindow &>(dialog);
                // Precondition: the deletion is in the review before the local file appears.
                QVERIFY(ReviewRow(*window.View(), "new.txt") >= 0);
                site.local.Write("new.txt", "new on the local disk");
                reviewed = true;
                QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
            });
            // The expected warning box is also drawn into a picture.
            PictureBoxes(&frame, "items-box-deletions-kept");
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && Idle(), 30000);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            const ShownMessageBox &box = Seams().messageBoxes.shown.front();
            QCOMPARE(box.caption, QString("Warning"));
            QCOMPARE(box.icon, MessageIcon::Warning);
            // The box names the kept file by its server path. For pyftpdlib the project's server
            // root is "/www".
            QCOMPARE(box.text, QString::fromStdString(KeptDeletionsBoxText({"/www/new.txt"})));
            const TreeSnapshot expected{{"index.html", "home"}, {"new.txt", "old"}};
            // The server file keeps its old content, and no DELE was sent.
            QCOMPARE(site.ServerTree(), expected);
            QCOMPARE(site.Count("DELE"), size_t(0));
            // Both sides read again: the local file is newer, so it is to upload now.
            QVERIFY(view.LocalTree() && view.ServerTree());
            const int row = RowNamed(view, "new.txt");
            QVERIFY(row >= 0);
            // After both reloads, the local copy is the one to send.
            QCOMPARE(view.RowModel()->RowAt(row)->GetNode()->action, ModelAction::Upload);
            QCOMPARE(PendingActions(view), 1);
        }));
    }

    // `detail` doubles as the scripted reply in the one-line rows. `picture` names the box's
    // screenshot.
    void refusedStoreShowsTheErrorAndReloads_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("detail"); // also the reply, when it is one line
        QTest::addColumn<QString>("picture");
        QTest::newRow("refused at once")
            << false << QString("553 Not allowed here.") << QString("items-box-refused-store");
        // A quota, a folder the login may not write in: the file is named as for a name.
        QTest::newRow("refused at once for a quota")
            << false << QString("552 Quota exceeded: [/www/new.txt] won't be saved")
            << QString("items-box-refused-store-quota");
        QTest::newRow("refused at once for the rights")
            << false << QString("550 Permission denied.")
            << QString("items-box-refused-store-rights");
        // pure-ftpd on a full disk: the reason comes first, its figures last.
        QTest::newRow("a multi-line end reply")
            << true
            << QString("451-Error during write to file 451-Transfer aborted 451 0.010 seconds "
                       "(measured here), 53.71 Mbytes per second")
            << QString("items-box-refused-store-reason");
    }

    void refusedStoreShowsTheErrorAndReloads()
    {
        QFETCH(bool, multiLine);
        QFETCH(QString, detail);
        QFETCH(QString, picture);
        PyFtpOptions options;
        if (multiLine) {
            // The server reads the whole file, then says why it failed.
            options.dataFaults = {
                {.kind = DataFaultKind::Truncate,
                 .command = "STOR",
                 .bytes = 1 << 30,
                 .reply = {"451-Error during write to file", "451-Transfer aborted",
                           "451 0.010 seconds (measured here), 53.71 Mbytes "
                           "per second"}}};
        } else {
            // The scripted reply answers STOR with the row's one-line text.
            options.replies = {{.command = "STOR", .reply = {detail.toStdString()}}};
        }
        ItemSite site(ServerChoice::Pyftpdlib, options);
        site.local.Write("new.txt", "new");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            bool reviewed = false;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                reviewed = true;
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).UploadButton(),
                                  Qt::LeftButton);
            });
            PictureBoxes(&frame, picture);
            // Listings are counted before F9, so a relisting after the failure shows up as an
            // increase. Both MLSD and LIST are counted so that either listing command counts.
            const size_t listings = site.Count("MLSD") + site.Count("LIST");
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && Idle(), 30000);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            const ShownMessageBox &box = Seams().messageBoxes.shown.front();
            QCOMPARE(box.caption, QString("Error"));
            QCOMPARE(box.icon, MessageIcon::Error);
            // The table's text for the refusal, with the server path as its detail.
            QVERIFY2(box.text.endsWith(" (/www/new.txt)"), qPrintable(box.text));
            // Strips the " (/www/new.txt)" suffix and checks that the rest matches one of the
            // table's texts. The codes tried run from 1 to `kTaskErrorCount` minus one.
            const QString message = box.text.left(box.text.size() - int(strlen(" (/www/new.txt)")));
            bool fromTable = false;
            for (uint32_t code = 1; code < kTaskErrorCount; ++code)
                fromTable = fromTable || message == QString::fromStdString(LookupTaskError(code));
            QVERIFY2(fromTable, qPrintable(message));
            // The server's reply is the box's detail, as the console prints it after the text.
            QCOMPARE(box.detail, detail);
            // The server was listed again: the refused file is still to upload, while the one
            // the scripted 451 came after was stored whole and so is equal now.
            QVERIFY(site.Count("MLSD") + site.Count("LIST") > listings);
            QCOMPARE(PendingActions(view), multiLine ? 0 : 1);
        }));
    }

    // A stall fault on STOR keeps the 4 MiB transfer (4 << 20 = 4194304 bytes) from finishing, so
    // only Cancel can end it.
    void cancelDuringAStalledUploadStopsAndReloads()
    {
        ItemSite site(
            ServerChoice::Pyftpdlib,
            {.dataFaults = {{.kind = DataFaultKind::Stall, .command = "STOR", .seconds = 0}}});
        site.local.Write("big.bin", std::string(4 << 20, 'x'));
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            bool reviewed = false;
            bool cancelled = false;
            QString title;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                reviewed = true;
                // The second rule is added from inside the review's action, before Upload is
                // clicked. It waits for the progress dialog, and for at least one STOR, so that
                // Cancel lands during the transfer.
                m_script.When(
                    [&] {
                        auto *progress =
                            qobject_cast<TaskProgressDialog *>(QApplication::activeModalWidget());
                        return progress && progress->isVisible() && site.Count("STOR") > 0;
                    },
                    [&] {
                        auto *progress =
                            qobject_cast<TaskProgressDialog *>(QApplication::activeModalWidget());
                        // The title is kept here and compared outside, once the dialog has closed.
                        title = progress->windowTitle();
                        progress->Tick();
                        QVERIFY(SaveGrab(progress, "items-uploading-files"));
                        cancelled = true;
                        QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
                    });
                QTest::mouseClick(static_cast<UploadChangesWindow &>(dialog).UploadButton(),
                                  Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY_WITH_TIMEOUT(reviewed && cancelled && Idle(), 60000);
            // The progress dialog's title names the upload.
            QCOMPARE(title, QString("Uploading Files"));
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            // The cancel is reported as an error box with the text "Stopped by user".
            QCOMPARE(Seams().messageBoxes.shown.front().text, QString("Stopped by user"));
            QCOMPARE(Seams().messageBoxes.shown.front().caption, QString("Error"));
            // The server tree was read again: the unfinished file is still to upload.
            QVERIFY(view.ServerTree());
            // After the reload, the unfinished file is still the one thing to upload.
            QCOMPARE(PendingActions(view), 1);
        }));
    }

    // The project saved into its own site as "mysite" (a dialog that hands back the name as
    // typed) is written as mysite.mirsand; F9 then says once that it is left out, does not
    // offer it, and the server never gets it (it holds the login), nor is the server's file of
    // its name replaced.
    void aProjectSavedInsideItsSiteIsNeverUploaded()
    {
        // The server already holds a file named like the project file. Its content must survive
        // the upload unchanged.
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("index.html", "home");
        site.ServerWrite("mysite.mirsand", "the server's own file");
        const QString path = site.Save();
        const QString saved = QString::fromStdString(site.local.Path("mysite.mirsand"));

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            // The picker answers with the name typed without an extension. The checks below show
            // the default extension "mirsand" was added, and that no file without an extension was
            // written.
            Seams().filePickers.answers = {QString::fromStdString(site.local.Path("mysite"))};
            view.ExecuteAction(ActionNumber(ActionId::SaveProjectAs));
            QCOMPARE(Seams().filePickers.requests.size(), size_t(1));
            QCOMPARE(Seams().filePickers.requests[0].defaultExtension, QString("mirsand"));
            QCOMPARE(QString::fromStdString(view.GetProject()->filePath), saved);
            QVERIFY(!PathExists(site.local.Path("mysite")));
            // The saved file's content contains "<Mirsand", which marks it as the written project.
            QVERIFY(ReadTree(site.local.Root()).at("mysite.mirsand").find("<Mirsand") !=
                    std::string::npos);

            PictureBoxes(&frame, "items-box-project-file");
            // `offered` starts true, so the wait ends only after the review has run and lacked the
            // project file's row.
            bool offered = true;
            m_script.OnDialog("mirsand::UploadChangesWindow", [&](QDialog &dialog) {
                auto &window = static_cast<UploadChangesWindow &>(dialog);
                // The review's tree is found by its type among the window's children.
                offered = ReviewRow(*window.findChild<UploadTreeView *>(), "mysite.mirsand") >= 0;
                QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
            });
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_VERIFY_WITH_TIMEOUT(!offered && Idle(), 60000);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            const ShownMessageBox &box = Seams().messageBoxes.shown.front();
            QCOMPARE(box.caption, QString("Information"));
            QCOMPARE(box.icon, MessageIcon::Information);
            QCOMPARE(box.text, "The project file \"" + saved +
                                   "\" lies in the local directory. It holds the FTP server's "
                                   "login, so it is never uploaded, and a file of its name on "
                                   "the FTP server is left as it is.");
            // The server still holds its own `mysite.mirsand`, and `index.html` was uploaded.
            QCOMPARE(site.ServerTree(),
                     (TreeSnapshot{{"index.html", "home"},
                                   {"mysite.mirsand", "the server's own file"}}));
            // The panels show it as excluded; nothing is pending, and the box is not said again.
            const int row = RowNamed(view, "mysite.mirsand");
            QVERIFY(row >= 0);
            const auto &node =
                static_cast<const FileModelNode &>(*view.RowModel()->RowAt(row)->GetNode());
            // The project file is excluded in the model, which is why it leaves no pending mark.
            QVERIFY(node.excluded);
            QCOMPARE(PendingActions(view), 0);
            // A second F9 shows only the "no changes" box, so the project-file box is shown once,
            // not on every upload.
            Press(frame, QKeySequence(Qt::Key_F9));
            QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(2));
            QCOMPARE(Seams().messageBoxes.shown[1].text,
                     QString("There are no changes for uploading."));
        }));
    }

private:
    // One script shared by all tests. `cleanup` clears it after each test.
    ModalScript m_script;
};

MIRSAND_QT_TEST(UploadCommandsTest);

} // namespace mirsand::test

#include "UploadCommandsTest.moc"
