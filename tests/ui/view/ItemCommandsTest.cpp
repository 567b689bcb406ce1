// The single-item commands of both panels end to end: create, rename and delete on the local
// disk (deletes into the trash of the test's XDG_DATA_HOME) and on a real server, downloads of a
// file and a directory, uploads of one file, with their boxes, pickers, selections and reloads.

#include "ui/view/ItemsTestSupport.h"

#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/model/commands/ActionId.h"

#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

namespace mirsand::test {
namespace {

// Runs the action as the router would: only while it is enabled.
void Run(MainFrame &frame, ProjectView &view, ActionId action)
{
    // QVERIFY2 returns only from this helper, so when the router has the action disabled the
    // failure, with the action's number as its message, is recorded and ExecuteAction is skipped,
    // but the calling test goes on.
    QVERIFY2(frame.Router()->IsEnabled(action), qPrintable(QString::number(int(action))));
    view.ExecuteAction(ActionNumber(action));
}

void Select(ProjectView &view, const std::string &name)
{
    // An empty name stands for "no selection" and passes row -1, which is how the tests reach the
    // root (creates and uploads "below the root").
    const int row = name.empty() ? -1 : RowNamed(view, name);
    // A non-empty name that RowNamed cannot find yields -1 and fails here; the return then skips
    // SetSelected, so the old selection stays.
    QVERIFY2(name.empty() || row >= 0, name.c_str());
    view.RowModel()->SetSelected(row);
}

// Gives "" when nothing is selected, so callers can compare the result against an expected name
// without a null check.
std::string SelectedName(const ProjectView &view)
{
    const auto row = view.GetSelectedItem();
    if (!row)
        return {};
    const ModelNode &node = *row->GetNode();
    // The local name wins and the server name is the fallback, so rows that exist on only one side
    // still report a name.
    return node.localName.empty() ? node.serverName : node.localName;
}

// What the user's trash holds (the test's own XDG_DATA_HOME).
TreeSnapshot Trash()
{
    // Read fresh on each call, so indexing the returned snapshot cannot change what a later call
    // sees.
    return ReadTree(qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash/files");
}

} // namespace

// Each private slot is one test function, with init before it and cleanup after it; m_script is
// the one piece of state they share.
class ItemCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and before every data row of a data-driven one.
    void init() { ResetUiTestState(); }
    // Drops dialog handlers and conditions a test left registered, so they cannot answer the next
    // test's dialogs.
    void cleanup() { m_script.Clear(); }

    void localCreateRenameDelete()
    {
        // docs is written on both sides so that, once deleted locally, its row survives as a
        // server-only row (checked at the end).
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("docs/readme.txt", "read me");
        site.local.Write("a.txt", "a");
        site.ServerWrite("docs/readme.txt", "read me");
        // srvonly exists only on the server; the third create makes a directory inside it on the
        // local side.
        site.ServerWrite("srvonly/srv.txt", "srv");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            PictureBoxes(&frame, "items-box-local");
            // Create: below the root without a selection, beside a selected file, and inside a
            // directory that exists only on the server (made locally first).
            const struct
            {
                // selected is the row chosen first ("" for none), name is what is typed, and made
                // is the path expected in the local snapshot. Example: {"srvonly", "inner",
                // "srvonly/inner"} creates inner inside the server-only directory, so the check
                // reads key "srvonly/inner".
                std::string selected;
                QString name;
                std::string made;
            } creates[] = {
                {"", "fresh", "fresh"},
                {"a.txt", "beside", "beside"},
                {"srvonly", "inner", "srvonly/inner"},
            };
            for (const auto &create : creates) {
                Select(view, create.selected);
                // The handler is registered before Run because the dialog is modal and opens while
                // Run is executing; it is matched by class name.
                m_script.OnDialog("mirsand::CreateDirectoryDialog", [&](QDialog &dialog) {
                    dialog.findChild<QLineEdit *>()->setText(create.name);
                    QVERIFY(SaveGrab(&dialog, "items-create-local-directory"));
                    dialog.accept();
                });
                Run(frame, view, ActionId::CreateLocalDirectory);
                // The snapshot marks directories with the value "<dir>" and files with their
                // contents.
                QCOMPARE(site.LocalTree()[create.made], std::string("<dir>"));
                // After each create the new directory is the selected row; the next iteration's
                // Select replaces that selection.
                QCOMPARE(SelectedName(view), create.name.toStdString());
            }

            // Rename: on disk and in the panels, the renamed row selected.
            Select(view, "a.txt");
            m_script.OnDialog("mirsand::NameDialog", [&](QDialog &dialog) {
                dialog.findChild<QLineEdit *>()->setText("b.txt");
                QVERIFY(SaveGrab(&dialog, "items-rename-local-file"));
                dialog.accept();
            });
            Run(frame, view, ActionId::RenameLocalItem);
            // count is used here rather than indexing, because indexing the snapshot with a
            // missing key would add that key.
            QCOMPARE(site.LocalTree().count("a.txt"), size_t(0));
            QCOMPARE(site.LocalTree()["b.txt"], std::string("a"));
            QCOMPARE(SelectedName(view), std::string("b.txt"));

            // Delete: Cancel keeps; OK moves to the trash. A file asks with the warning icon,
            // a directory without an icon.
            Select(view, "b.txt");
            // The answers are used in order, one per box, so a single Cancel answers just this
            // delete's question.
            Seams().messageBoxes.answers = {MessageAnswer::Cancel};
            Run(frame, view, ActionId::DeleteLocalItem);
            // Cancel leaves the file on disk with its contents.
            QCOMPARE(site.LocalTree()["b.txt"], std::string("a"));
            Seams().messageBoxes.answers = {MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteLocalItem);
            QCOMPARE(site.LocalTree().count("b.txt"), size_t(0));
            // The deleted file reaches the test's trash with its contents.
            QCOMPARE(Trash()["b.txt"], std::string("a"));

            // The directory case asks with a different text and no icon (checked below through
            // boxes[2]).
            Select(view, "docs");
            Seams().messageBoxes.answers = {MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteLocalItem);
            QCOMPARE(site.LocalTree().count("docs"), size_t(0));
            QCOMPARE(Trash()["docs/readme.txt"], std::string("read me"));

            const auto &boxes = Seams().messageBoxes.shown;
            // Three boxes in all: b.txt with Cancel, b.txt with OK, and docs. That makes boxes[0]
            // and boxes[1] the same file question and boxes[2] the directory question.
            QCOMPARE(boxes.size(), size_t(3));
            QCOMPARE(boxes[0].text, QString("Delete local file \"b.txt\"?"));
            QCOMPARE(boxes[0].icon, MessageIcon::Warning);
            QCOMPARE(boxes[0].buttons, MessageButtons::OkCancel);
            QCOMPARE(boxes[2].text,
                     QString("Delete local directory \"docs\" with all its contents?"));
            QCOMPARE(boxes[2].caption, QString("Confirmation"));
            QCOMPARE(boxes[2].icon, MessageIcon::None);
            // The panels show the disk without a reload: docs is left on the server only.
            const int docs = RowNamed(view, "docs");
            QVERIFY(docs >= 0);
            // The local side of the row is gone, but the server side keeps it alive, so the row is
            // still in the panel.
            QVERIFY(!view.RowModel()->RowAt(docs)->GetNode()->LocalItem());
            QVERIFY(view.RowModel()->RowAt(docs)->GetNode()->ServerItem());
            // The first create's directory is still shown after the deletes.
            QVERIFY(RowNamed(view, "fresh") >= 0);
        }));
    }

    // Both failures below collide with items that were made on disk after the trees were loaded.
    void localFailuresAreSaidAndChangeNothing()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.local.Write("a.txt", "a");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            // Made on disk after the load: the tree does not know them.
            MakeDirectories(site.local.Path("sneaky"));
            QCOMPARE(RowNamed(view, "sneaky"), -1);

            // No selection, so the create targets the local root, where sneaky already exists.
            Select(view, "");
            m_script.OnDialog("mirsand::CreateDirectoryDialog", [&](QDialog &dialog) {
                dialog.findChild<QLineEdit *>()->setText("sneaky");
                dialog.accept();
            });
            Run(frame, view, ActionId::CreateLocalDirectory);
            const auto &boxes = Seams().messageBoxes.shown;
            QCOMPARE(boxes.size(), size_t(1));
            // The box text is "Create directory error (" plus the full local path plus ")".
            QCOMPARE(boxes[0].text, QString::fromStdString("Create directory error (" +
                                                           site.local.Path("sneaky") + ")"));
            QCOMPARE(boxes[0].caption, QString("Error"));
            // The local tree was read again after the failure.
            QVERIFY(RowNamed(view, "sneaky") >= 0);

            // A rename never replaces: both files stay as they were.
            site.local.Write("taken.txt", "taken");
            Select(view, "a.txt");
            m_script.OnDialog("mirsand::NameDialog", [&](QDialog &dialog) {
                dialog.findChild<QLineEdit *>()->setText("taken.txt");
                dialog.accept();
            });
            Run(frame, view, ActionId::RenameLocalItem);
            // boxes is a reference to the shown list, so it now holds the create error and the
            // rename error.
            QCOMPARE(boxes.size(), size_t(2));
            QCOMPARE(boxes[1].text,
                     QString::fromStdString("Rename file error (" + site.local.Path("a.txt") + ")"));
            // The rename failed, so both files keep their original contents and neither name
            // moved.
            QCOMPARE(site.LocalTree()["a.txt"], std::string("a"));
            QCOMPARE(site.LocalTree()["taken.txt"], std::string("taken"));
            // After the failed rename the selection stays on the original name.
            QCOMPARE(SelectedName(view), std::string("a.txt"));
        }));
    }

    void aDirectoryThatCannotBeListedEndsTheCreateWithoutAQuestion()
    {
        // This is a server-side absolute path: the server root appears as /www in the error paths
        // elsewhere in this file.
        const std::string locked = "/www/locked";
        PyFtpOptions options;
        // CWD, MLSD and LIST all get 550 for that one path, so the directory can neither be
        // entered nor listed.
        for (const char *verb : {"CWD", "MLSD", "LIST"})
            options.replies.push_back(
                {.command = verb, .argument = locked, .reply = {"550 Locked by ann."}});
        ItemSite site(ServerChoice::Pyftpdlib, options);
        site.ServerWrite("locked/inside.txt", "inside");
        // Out of the comparison's scope: the load leaves it unlisted.
        site.project->syncProperties.SetDirectoryMode("locked", SyncMode::NoSync);
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            Select(view, "locked");
            // static_pointer_cast relies on the selected row being a directory node.
            const auto node = std::static_pointer_cast<DirectoryModelNode>(
                view.GetSelectedItem()->GetNode());
            QVERIFY(node->serverDirectory && !node->serverDirectory->listed);
            bool asked = false;
            // The handler only records that it ran; the create must never reach the dialog.
            m_script.OnDialog("mirsand::CreateDirectoryDialog", [&](QDialog &) { asked = true; });
            Run(frame, view, ActionId::CreateLocalDirectory);
            QVERIFY(!asked);
            // The create tried to list the directory first, failed, and marked the node
            // notAccessible, then ended with no box and no local directory.
            QVERIFY(node->serverDirectory->notAccessible);
            QVERIFY(Seams().messageBoxes.shown.empty());
            // An empty snapshot: not even "locked" was made on the local side.
            QCOMPARE(site.LocalTree(), TreeSnapshot{});
        }));
    }

    // Each newRow runs serverCreateRenameDelete once, with init and cleanup around it, against
    // that kind of server.
    void serverCreateRenameDelete_data()
    {
        QTest::addColumn<ServerChoice>("choice");
        QTest::newRow("pyftpdlib") << ServerChoice::Pyftpdlib;
        QTest::newRow("vsftpd-explicit-tls") << ServerChoice::VsftpdExplicitTls;
    }
    void serverCreateRenameDelete()
    {
        QFETCH(ServerChoice, choice);
        ItemSite site(choice);
        site.ServerWrite("keep.txt", "keep");
        site.ServerWrite("dir/inner.txt", "inner");
        site.ServerWrite("dir/deeper/two.txt", "two");
        site.local.Write("localonly/l.txt", "l");
        const QString path = site.Save();

        // The data tag goes into the picture prefix, so each server's pictures get their own
        // names.
        const QString tag = QTest::currentDataTag();
        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            PictureBoxes(&frame, "items-box-server-" + tag);
            const struct
            {
                // Same layout as in the local test: the row to select, the name to type, and the
                // server path expected to appear.
                std::string selected;
                QString name;
                std::string made;
            } creates[] = {
                {"", "made", "made"},
                {"localonly", "sub", "localonly/sub"},
            };
            for (const auto &create : creates) {
                Select(view, create.selected);
                m_script.OnDialog("mirsand::CreateDirectoryDialog", [&](QDialog &dialog) {
                    dialog.findChild<QLineEdit *>()->setText(create.name);
                    QVERIFY(SaveGrab(&dialog, "items-create-server-directory"));
                    dialog.accept();
                });
                Run(frame, view, ActionId::CreateServerDirectory);
                QCOMPARE(site.ServerTree()[create.made], std::string("<dir>"));
                QCOMPARE(SelectedName(view), create.name.toStdString());
            }

            Select(view, "keep.txt");
            m_script.OnDialog("mirsand::NameDialog", [&](QDialog &dialog) {
                dialog.findChild<QLineEdit *>()->setText("kept.txt");
                QVERIFY(SaveGrab(&dialog, "items-rename-server-file"));
                dialog.accept();
            });
            // A rename on the server leaves the file's contents under the new name and selects the
            // renamed row.
            Run(frame, view, ActionId::RenameServerItem);
            QCOMPARE(site.ServerTree().count("keep.txt"), size_t(0));
            QCOMPARE(site.ServerTree()["kept.txt"], std::string("keep"));
            QCOMPARE(SelectedName(view), std::string("kept.txt"));

            Select(view, "kept.txt");
            Seams().messageBoxes.answers = {MessageAnswer::Ok};
            // A single OK answers the file question, and the file is deleted.
            Run(frame, view, ActionId::DeleteServerItem);
            QCOMPARE(site.ServerTree().count("kept.txt"), size_t(0));

            Select(view, "dir");
            // Two answers for the two runs below: Cancel keeps the whole subtree, then OK removes
            // dir with its nested directory.
            Seams().messageBoxes.answers = {MessageAnswer::Cancel, MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteServerItem);
            // The nested file still exists, which shows that Cancel sent no deletes at all.
            QCOMPARE(site.ServerTree()["dir/deeper/two.txt"], std::string("two"));
            Run(frame, view, ActionId::DeleteServerItem);
            QCOMPARE(site.ServerTree().count("dir"), size_t(0));
            // dir has no local copy, so once it is removed from the server its row disappears too.
            QCOMPARE(RowNamed(view, "dir"), -1);

            const auto &boxes = Seams().messageBoxes.shown;
            // Three boxes: kept.txt, then dir answered Cancel, then dir answered OK; boxes[1] is
            // the first directory question.
            QCOMPARE(boxes.size(), size_t(3));
            QCOMPARE(boxes[0].text, QString("Delete file \"kept.txt\" from the FTP server?"));
            QCOMPARE(boxes[0].icon, MessageIcon::Warning);
            QCOMPARE(
                boxes[1].text,
                QString("Delete directory \"dir\" with all its contents from the FTP server?"));
            QCOMPARE(boxes[1].icon, MessageIcon::None);
            QCOMPARE(boxes[1].caption, QString("Confirmation"));
        }));
    }

    // A name whose bytes are not UTF-8, renamed in the name dialog by keys as a user types
    // them: OK on the name as shown renames nothing, a character typed at the start keeps the
    // other bytes as they were (on the local disk and on the server), and a name typed anew is
    // the name as typed.
    void namesThatAreNotUtf8KeepTheBytesAnEditLeavesAlone()
    {
        // Each name carries one byte that is not valid UTF-8, one on the local disk and one on the
        // server.
        ItemSite site(ServerChoice::Pyftpdlib, {.nameBytes = true});
        const std::string localName = "caf\xE9.txt";
        const std::string serverName = "na\xEFve.txt";
        site.local.Write(localName, "local");
        site.ServerWrite(serverName, "server");
        const QString path = site.Save();

        // Home followed by 'x' puts an x before the unchanged text, so the expected name is "x"
        // followed by the original bytes.
        const auto typeAtStart = [](QLineEdit &edit) {
            QTest::keyClick(&edit, Qt::Key_Home);
            QTest::keyClick(&edit, 'x');
        };
        // Returns an editor that selects all the text and types the given name over it, character
        // by character.
        const auto typeAnew = [](const QString &text) {
            return [text](QLineEdit &edit) {
                edit.selectAll();
                // Key by key, as typed; a letter beyond ASCII comes as its text alone.
                for (const QChar character : text) {
                    // ASCII characters go through keyClick; any other character is sent as a key
                    // event with Key_unknown that carries only its text.
                    if (character.unicode() < 0x80)
                        QTest::keyClick(&edit, character.toLatin1());
                    else
                        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown,
                                            QString(character), Qt::NoModifier);
                }
            };
        };
        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            const struct
            {
                ActionId action;
                std::string name;
                // The rows build on each other: each selects the name the previous row left
                // behind. Row 2 turns localName into "x"+localName, and row 3 selects that name,
                // types a new name and expects its UTF-8 bytes.
                std::function<void(QLineEdit &)> edit; // none: OK on the name as shown
                std::string expected;
            } renames[] = {
                {ActionId::RenameLocalItem, localName, {}, localName},
                {ActionId::RenameLocalItem, localName, typeAtStart, "x" + localName},
                {ActionId::RenameLocalItem, "x" + localName,
                 typeAnew(QString::fromUtf8("café.txt")), "caf\xC3\xA9.txt"},
                {ActionId::RenameServerItem, serverName, {}, serverName},
                {ActionId::RenameServerItem, serverName, typeAtStart, "x" + serverName},
                {ActionId::RenameServerItem, "x" + serverName,
                 typeAnew(QString::fromUtf8("naïve.txt")), "na\xC3\xAFve.txt"},
            };
            for (const auto &rename : renames) {
                Select(view, rename.name);
                m_script.OnDialog("mirsand::NameDialog", [&](QDialog &dialog) {
                    auto *edit = dialog.findChild<QLineEdit *>();
                    if (rename.edit)
                        rename.edit(*edit);
                    // A picture is taken only for the local typeAtStart row.
                    if (rename.edit && rename.expected == "x" + localName)
                        QVERIFY(SaveGrab(&dialog, "items-rename-name-bytes"));
                    // Return accepts the dialog the way a user would, instead of calling accept
                    // directly.
                    QTest::keyClick(edit, Qt::Key_Return);
                });
                Run(frame, view, rename.action);
                // Retries until Idle() holds, so the trees are read only after the rename has
                // finished.
                QTRY_VERIFY(Idle());
                const bool local = rename.action == ActionId::RenameLocalItem;
                const TreeSnapshot tree = local ? site.LocalTree() : site.ServerTree();
                // Each side holds only its one file, so begin() is always the renamed file.
                QCOMPARE(tree.size(), size_t(1));
                // As bytes, so that a failure shows the names it compared.
                QCOMPARE(QByteArray::fromStdString(tree.begin()->first),
                         QByteArray::fromStdString(rename.expected));
                // The contents show that the file itself was renamed, not replaced by another
                // file.
                QCOMPARE(tree.begin()->second, std::string(local ? "local" : "server"));
                QCOMPARE(QByteArray::fromStdString(SelectedName(view)),
                         QByteArray::fromStdString(rename.expected));
            }
            // Only the changed names reached the server.
            QCOMPARE(site.Count("RNFR"), size_t(2));
            // Neither the unchanged names nor the edited ones produced a box.
            QVERIFY(Seams().messageBoxes.shown.empty());
        }));
    }

    // Names and replies from the server stand in boxes with their control characters as "?";
    // a link is never sent RMD or DELE, and the box says why.
    void serverTextsAreShownEscapedAndLinksAreNeverDeleted()
    {
        // The name holds a control byte, which the expected box texts show as "?".
        const std::string name = "bad\x1b[31m.txt";
        // Without MLST in FEAT the listing is LIST, which shows the link as one (pyftpdlib's MLSD
        // follows it).
        ItemSite site(ServerChoice::Pyftpdlib,
                      {.feat = std::vector<std::string>{" MDTM", " SIZE", " UTF8"},
                       .replies = {{.command = "DELE", .reply = {"550 Not\x07 now."}}}});
        site.ServerWrite(name, "bad");
        site.ServerWrite("target/x.txt", "x");
        // A relative symlink "link" in the server root that points at target; symlink returns 0 on
        // success.
        QVERIFY(symlink("target", (site.www + "/link").c_str()) == 0);
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            PictureBoxes(&frame, "items-box-server-texts");
            auto &boxes = Seams().messageBoxes;
            Select(view, name);
            boxes.answers = {MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteServerItem);
            // Two boxes: the escaped question, then the failed delete.
            QCOMPARE(boxes.shown.size(), size_t(2));
            QCOMPARE(boxes.shown[0].text,
                     QString("Delete file \"bad?[31m.txt\" from the FTP server?"));
            // Only the end of the error text is fixed: the server path with its control byte shown
            // as "?".
            QVERIFY2(boxes.shown[1].text.endsWith(" (/www/bad?[31m.txt)"),
                     qPrintable(boxes.shown[1].text));
            // The detail is the server's reply, with its control character also shown as "?".
            QCOMPARE(boxes.shown[1].detail, QString("550 Not? now."));

            Select(view, "link");
            boxes.answers = {MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteServerItem);
            // Only one more box, the refusal: the link gets no confirmation question, so the OK
            // answer queued above is never used.
            QCOMPARE(boxes.shown.size(), size_t(3));
            QCOMPARE(boxes.shown[2].text,
                     QString("\"link\" is a link on the FTP server. Links are never deleted: "
                             "what a link leads to is not known to this program."));
            QCOMPARE(boxes.shown[2].caption, QString("Error"));
            QCOMPARE(site.Count("RMD"), size_t(0));
            // The one DELE is the failed file delete; no RMD went out for the link.
            QCOMPARE(site.Count("DELE"), size_t(1));
            QCOMPARE(site.ServerTree()["target/x.txt"], std::string("x"));
            // The link's target and its row both stay.
            QVERIFY(RowNamed(view, "link") >= 0);
        }));
    }

    void downloads()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.ServerWrite("get.txt", "fetched");
        site.ServerWrite("README", "no extension");
        site.ServerWrite("d/one.txt", "one");
        site.ServerWrite("d/sub/two.txt", "two");
        site.ServerWrite("both/three.txt", "three");
        site.local.Write("both/mine.txt", "mine");
        // The download destination lies outside the project's local root, so it never appears in
        // the panels.
        TemporaryFolder target("mirsand-download");
        const std::string existing = target.Path() + "/existing.txt";
        WriteFileAt(existing, "mine");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            auto &pickers = Seams().filePickers;
            PictureBoxes(&frame, "items-box-download");
            // d is expanded so that its child one.txt has a row that can be selected later.
            view.RowModel()->ToggleExpand(RowNamed(view, "d"));

            Select(view, "get.txt");
            // The picker returns this path, so the file is saved under a name other than the
            // server's.
            pickers.answers = {QString::fromStdString(target.Path() + "/got.txt")};
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(ReadTree(target.Path())["got.txt"], std::string("fetched"));
            QCOMPARE(pickers.requests.back().kind, PickerKind::SaveFile);
            QCOMPARE(pickers.requests.back().title, QString("Select Local File Path"));
            // The pickers start in the local folder where the item would be.
            const QString localRoot = QString::fromStdString(site.local.Root());
            QCOMPARE(pickers.requests.back().path, localRoot + "/get.txt");
            // The default extension comes from get.txt, and the two filters are one for that
            // extension plus "All Files".
            QCOMPARE(pickers.requests.back().defaultExtension, QString("txt"));
            // The picker does not ask about overwriting; the download itself refuses an existing
            // file, as the next block shows.
            QVERIFY(!pickers.requests.back().confirmOverwrite);
            QCOMPARE(pickers.requests.back().filters.size(), size_t(2));
            QCOMPARE(pickers.requests.back().filters[1].description, QString("All Files"));

            // Onto an existing file: no question, an error, and the file as it was.
            Select(view, "get.txt");
            pickers.answers = {QString::fromStdString(existing)};
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text,
                     QString::fromStdString("Local file write error (" + existing + ")"));
            // "File exists" is the system's text, and the existing file keeps its contents.
            QCOMPARE(Seams().messageBoxes.shown[0].detail, QString("File exists"));
            QCOMPARE(ReadTree(target.Path())["existing.txt"], std::string("mine"));

            // A name without an extension offers only "All Files".
            Select(view, "README");
            // nullopt answers the picker as if it had been cancelled; only the request it got is
            // checked.
            pickers.answers = {std::nullopt};
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(pickers.requests.back().filters.size(), size_t(1));
            QCOMPARE(pickers.requests.back().path, localRoot + "/README");

            // In a directory that is on the local side too: its folder; in one that is only on
            // the server: the nearest one above that is on the local side.
            view.RowModel()->ToggleExpand(RowNamed(view, "both"));
            Select(view, "three.txt");
            pickers.answers = {std::nullopt};
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(pickers.requests.back().path, localRoot + "/both/three.txt");
            Select(view, "one.txt");
            pickers.answers = {std::nullopt};
            Run(frame, view, ActionId::DownloadFromServer);
            // d has no local folder, so the picker starts one level up, at the local root:
            // localRoot + "/one.txt".
            QCOMPARE(pickers.requests.back().path, localRoot + "/one.txt");

            // A directory: a folder without a preselection; the whole subtree comes.
            Select(view, "d");
            // A folder is picked, and the download makes target/d there with d's whole subtree.
            pickers.answers = {QString::fromStdString(target.Path())};
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(pickers.requests.back().kind, PickerKind::Folder);
            QCOMPARE(pickers.requests.back().title, QString("Select Local Directory Path"));
            QCOMPARE(pickers.requests.back().path, localRoot);
            QCOMPARE(ReadTree(target.Path() + "/d"), ReadTree(site.www + "/d"));
            // Still one box: the directory download added no error.
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));

            // Onto the folder it made: the folder is there already, and the box says so.
            Select(view, "d");
            pickers.answers = {QString::fromStdString(target.Path())};
            Run(frame, view, ActionId::DownloadFromServer);
            // The second run fails when it creates target/d, which the first run already made.
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(2));
            QCOMPARE(
                Seams().messageBoxes.shown[1].text,
                QString::fromStdString("Create local directory error (" + target.Path() + "/d)"));
            QCOMPARE(Seams().messageBoxes.shown[1].detail, QString("File exists"));
            QCOMPARE(ReadTree(target.Path() + "/d"), ReadTree(site.www + "/d"));
        }));
    }

    // A directory the sync modes left unlisted is listed before it is downloaded, whole; one
    // that cannot be entered anywhere below makes the download fail with its path before any
    // folder is made. The shown tree stays as it was: the download lists into its own nodes.
    void directoryDownloadsListWhatWasNeverListedFirst()
    {
        // A directory nested inside another that is also set to NoSync below.
        const std::string locked = "/www/blocked/locked";
        PyFtpOptions options;
        for (const char *verb : {"CWD", "MLSD", "LIST"})
            options.replies.push_back(
                {.command = verb, .argument = locked, .reply = {"550 Locked by ann."}});
        ItemSite site(ServerChoice::Pyftpdlib, options);
        site.ServerWrite("skip/a.txt", "a");
        site.ServerWrite("skip/deep/b.txt", "b");
        site.ServerWrite("part/c.txt", "c");
        site.ServerWrite("part/quiet/d.txt", "d");
        site.ServerWrite("part/quiet/deeper/e.txt", "e");
        site.ServerWrite("blocked/f.txt", "f");
        site.ServerWrite("blocked/locked/g.txt", "g");
        // skip is unlisted at the top level, part/quiet is unlisted inside a listed directory, and
        // blocked hides the locked directory.
        for (const char *skipped : {"skip", "part/quiet", "blocked"})
            site.project->syncProperties.SetDirectoryMode(skipped, SyncMode::NoSync);
        TemporaryFolder target("mirsand-download");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            PictureBoxes(&frame, "items-box-download-unlisted");
            // Both are expected to arrive whole: skip was never listed, and part was listed except
            // for quiet and its deeper level.
            for (const std::string name : {"skip", "part"}) {
                Select(view, name);
                Seams().filePickers.answers = {QString::fromStdString(target.Path())};
                Run(frame, view, ActionId::DownloadFromServer);
                const TreeSnapshot got = ReadTree(target.Path() + "/" + name);
                // The failure message lists every path that was received, so a missing entry shows
                // up in the output.
                std::string paths = name + " got:";
                for (const auto &entry : got)
                    paths += " " + entry.first;
                QVERIFY2(got == ReadTree(site.www + "/" + name), paths.c_str());
            }
            QVERIFY(Seams().messageBoxes.shown.empty());
            Select(view, "skip");
            const auto skip =
                std::static_pointer_cast<DirectoryModelNode>(view.GetSelectedItem()->GetNode());
            // The panel's node for skip is still unlisted and empty, so the download's listing did
            // not touch the shown tree.
            QVERIFY(!skip->serverDirectory->listed);
            QVERIFY(skip->serverDirectory->subdirectories.empty());

            Select(view, "blocked");
            Seams().filePickers.answers = {QString::fromStdString(target.Path())};
            // blocked itself can be listed, but locked below it returns 550, so the download fails
            // before any folder is made.
            Run(frame, view, ActionId::DownloadFromServer);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text,
                     QString("Directory is not accessed (%1)").arg(locked.c_str()));
            // The server's reason, as the log has it.
            QCOMPARE(Seams().messageBoxes.shown[0].detail, QString("550 Locked by ann."));
            // Nothing named blocked was created in the target.
            QCOMPARE(ReadTree(target.Path()).count("blocked"), size_t(0));
        }));
    }

    // The server went away after the trees were loaded: the command's box says that nothing
    // listens on its port any more, in the system's words.
    void aRefusedConnectionSaysWhyInTheBox()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.ServerWrite("gone.txt", "gone");
        // One try on the broken session, one to connect again: refused.
        site.project->settings.reconnectionCount = 2;
        site.project->settings.reconnectionTimeout = 1;
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            PictureBoxes(&frame, "items-box-connection-refused");
            // Resetting the server stops it while the loaded trees stay on screen.
            site.server.reset(); // stopped; its port is closed
            Select(view, "gone.txt");
            Seams().messageBoxes.answers = {MessageAnswer::Ok};
            Run(frame, view, ActionId::DeleteServerItem);
            // Waits up to 60000 ms, enough for the reconnection tries to run out.
            QTRY_VERIFY_WITH_TIMEOUT(Idle(), 60000);
            const auto &boxes = Seams().messageBoxes.shown;
            QCOMPARE(boxes.size(), size_t(2)); // the question, then the failure
            QCOMPARE(boxes[1].text, QString("FTP-server connection error"));
            QCOMPARE(boxes[1].caption, QString("Error"));
            // "Connection refused" is the system's text for a refused connect.
            QCOMPARE(boxes[1].detail, QString("Connection refused"));
        }));
    }

    // Cancel while a file of a directory download is on its way: the run stops with "Stopped
    // by user" and the unfinished file is not left behind.
    void cancelDuringADirectoryDownloadLeavesNoPartialFile()
    {
        // The RETR data transfer stalls, so the file is still arriving when Cancel is clicked.
        ItemSite site(ServerChoice::Pyftpdlib,
                      {.dataFaults = {{.kind = DataFaultKind::Stall, .command = "RETR"}}});
        // A file of 1 << 20 = 1048576 bytes.
        site.ServerWrite("d/big.bin", std::string(1 << 20, 'x'));
        TemporaryFolder target("mirsand-download");
        const QString path = site.Save();

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            bool cancelled = false;
            m_script.When(
                [&] {
                    auto *progress =
                        qobject_cast<TaskProgressDialog *>(QApplication::activeModalWidget());
                    // The condition holds once the progress dialog is the active modal widget, it
                    // is visible, and the server has seen a RETR, so the file transfer has
                    // started.
                    return progress && progress->isVisible() && site.Count("RETR") > 0;
                },
                [&] {
                    auto *progress =
                        qobject_cast<TaskProgressDialog *>(QApplication::activeModalWidget());
                    cancelled = true;
                    // The flag is set before the click, so the wait below can tell the cancel
                    // actually happened.
                    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
                });
            Select(view, "d");
            Seams().filePickers.answers = {QString::fromStdString(target.Path())};
            Run(frame, view, ActionId::DownloadFromServer);
            // Waits for both the click and the end of the run, up to 60000 ms.
            QTRY_VERIFY_WITH_TIMEOUT(cancelled && Idle(), 60000);
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text, QString("Stopped by user"));
            // Only the empty folder d is left; the unfinished big.bin was removed.
            QCOMPARE(ReadTree(target.Path()), (TreeSnapshot{{"d", "<dir>"}}));
        }));
    }

    void uploadOneFile()
    {
        ItemSite site(ServerChoice::Pyftpdlib);
        site.ServerWrite("same.txt", "server's");
        site.ServerWrite("d/x.txt", "x");
        TemporaryFolder source("mirsand-upload");
        WriteFileAt(source.Path() + "/up.txt", "up");
        WriteFileAt(source.Path() + "/same.txt", "mine");
        // A local file named like the server directory d.
        WriteFileAt(source.Path() + "/d", "a file named like the directory");
        // The same name in capital letters, which is a different name on the server.
        WriteFileAt(source.Path() + "/D", "the same name in capitals");
        const QString path = site.Save();
        const auto sourcePath = [&](const char *name) {
            return QString::fromStdString(source.Path() + "/" + name);
        };

        QVERIFY(RunInMainWindow(path, [&](MainFrame &frame, ProjectView &view) {
            auto &pickers = Seams().filePickers;
            auto &boxes = Seams().messageBoxes;
            PictureBoxes(&frame, "items-box-upload");

            // With no selection, the upload goes into the server root.
            Select(view, "");
            pickers.answers = {sourcePath("up.txt")};
            Run(frame, view, ActionId::UploadToServer);
            QCOMPARE(site.ServerTree()["up.txt"], std::string("up"));
            QCOMPARE(SelectedName(view), std::string("up.txt"));
            QCOMPARE(pickers.requests.back().kind, PickerKind::OpenFile);
            QCOMPARE(pickers.requests.back().title, QString("Select File for Uploading"));

            // Over an existing file: asked first; Cancel keeps it, OK replaces it.
            const size_t stores = site.Count("STOR");
            Select(view, "");
            // Two picker answers and two box answers: the first run ends with Cancel, the second
            // with OK.
            pickers.answers = {sourcePath("same.txt"), sourcePath("same.txt")};
            boxes.answers = {MessageAnswer::Cancel, MessageAnswer::Ok};
            Run(frame, view, ActionId::UploadToServer);
            QCOMPARE(site.ServerTree()["same.txt"], std::string("server's"));
            QCOMPARE(site.Count("STOR"), stores);
            Run(frame, view, ActionId::UploadToServer);
            QCOMPARE(site.ServerTree()["same.txt"], std::string("mine"));
            QCOMPARE(boxes.shown.size(), size_t(2));
            QCOMPARE(boxes.shown[0].text,
                     QString("A file with name \"same.txt\" already exists on the FTP server. "
                             "Overwrite?"));
            // The caption is "Error" even though the box asks a question with OK and Cancel.
            QCOMPARE(boxes.shown[0].caption, QString("Error"));
            QCOMPARE(boxes.shown[0].icon, MessageIcon::Question);
            QCOMPARE(boxes.shown[0].buttons, MessageButtons::OkCancel);

            // Onto a directory's name: refused, nothing sent.
            const size_t storesBefore = site.Count("STOR");
            Select(view, "");
            pickers.answers = {sourcePath("d")};
            Run(frame, view, ActionId::UploadToServer);
            // The refusal is the only new box: it asks nothing and sends no STOR.
            QCOMPARE(boxes.shown.size(), size_t(3));
            QCOMPARE(boxes.shown[2].text,
                     QString("A directory with name \"d\" already exists on the FTP server"));
            QCOMPARE(boxes.shown[2].icon, MessageIcon::Error);
            QCOMPARE(site.Count("STOR"), storesBefore);
            QCOMPARE(site.ServerTree()["d/x.txt"], std::string("x"));
            // Names are compared exactly: another letter case is another name.
            Select(view, "");
            pickers.answers = {sourcePath("D")};
            Run(frame, view, ActionId::UploadToServer);
            // Still three boxes: D uploads with no question because it does not match d.
            QCOMPARE(boxes.shown.size(), size_t(3));
            QCOMPARE(site.ServerTree()["D"], std::string("the same name in capitals"));
        }));
    }

private:
    // Dialog handlers and conditions registered by a test; cleanup clears them after each test.
    ModalScript m_script;
};

// The class declares Q_OBJECT inside this .cpp, so its meta-object code comes from the
// ItemCommandsTest.moc that is included at the end of the file.
MIRSAND_QT_TEST(ItemCommandsTest);

} // namespace mirsand::test

#include "ItemCommandsTest.moc"
