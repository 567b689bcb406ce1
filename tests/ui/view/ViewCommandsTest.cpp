// The project view's commands in the real main window against pyftpdlib: server settings and
// their dialog, sync modes, listing one directory on demand, the time-zone page and its
// buttons, saving, the local root, the log window and the status bar's clickable parts.

#include "ViewHost.h"

#include "support/SiteSupport.h"
#include "support/TestCertificateAuthority.h"
#include "support/qt/TestSeams.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/dialogs/log/FTPLogWindow.h"
#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/dialogs/project/FileRulesDialog.h"
#include "ui/dialogs/project/PatternDialogs.h"
#include "ui/dialogs/project/ServerSettingsDialog.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/mainwindow/StatusParts.h"

#include "engine/tasks/TaskErrorTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <sys/stat.h>

#include <algorithm>

namespace mirsand::test {
namespace {

// Counts the commands the server fixture has recorded with this verb. Tests compare these counts
// before and after a command to tell new logins (USER), listings (MLSD), system queries (SYST) and
// disconnects (QUIT) apart.
size_t Count(const FtpServerFixture &server, const std::string &verb)
{
    return CommandsWithVerb(server, verb).size();
}

// Scans only the visible rows, matching on the local name, and returns the first match. Returns -1
// when no row matches, which includes rows inside a collapsed directory, so tests expand a
// directory before looking for its children.
int RowIndex(const TreeRowModel &model, const std::string &localName)
{
    for (int index = 0; index < model.RowCount(); ++index) {
        if (model.RowAt(index)->GetNode()->localName == localName)
            return index;
    }
    return -1;
}

// "name:action" of every visible row, in order.
QStringList Actions(const TreeRowModel &model)
{
    // Each row is written as "name:action", with the action as its integer value. A row with no
    // local name is written "-/" plus its server name. Tests build the expected strings from
    // int(ModelAction::Create), and read "0" as no action.
    QStringList rows;
    for (int index = 0; index < model.RowCount(); ++index) {
        const ModelNode &node = *model.RowAt(index)->GetNode();
        rows << QString::fromStdString(node.localName.empty() ? "-/" + node.serverName
                                                              : node.localName) +
                    ":" + QString::number(int(node.action));
    }
    return rows;
}

// If no row has this name, QVERIFY2 records the failure and returns from this helper only, so the
// selection is left as it was.
void Select(ProjectView &view, const std::string &localName)
{
    const int index = RowIndex(*view.RowModel(), localName);
    QVERIFY2(index >= 0, localName.c_str());
    view.RowModel()->SetSelected(index);
}

// Matches the button text exactly and returns null when the panel's info bar has no such button;
// callers QVERIFY the result before clicking it.
InfoBarButton *ButtonOf(DirectoryPanel *panel, const QString &text)
{
    for (InfoBarButton *button : panel->InfoBar()->Buttons()) {
        if (button->Text() == text)
            return button;
    }
    return nullptr;
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. A
// failed stat gives 0, so a file that was never written cannot compare equal to 0600.
mode_t ModeOf(const std::string &path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// Each private slot is one Qt Test case run against a pyftpdlib site. init runs before every case,
// so each case starts from the reset UI state and a freshly loaded recent-projects list.
class ViewCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all cases so that sites served over TLS, such as the explicit-TLS case, can
    // complete the handshake.
    void initTestCase() { TrustTestCertificateAuthority(); }
    void init()
    {
        ResetUiTestState();
        ProcessRecentProjects().Load();
    }

    // Opening the project logs in connectionCount sessions (first). Accepting the dialog with 2
    // connections sends QUIT to the old sessions and logs in a new pool, so USER reaches first +
    // 2. Each pool asks SYST once, so there are 2 in total.
    void serverSettingsOkReconnectsWithANewPool()
    {
        PyServerSite site;
        site.site.Write("a.txt", "a");
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        // A load logs in every connection of the pool.
        const size_t first = site.project->settings.connectionCount;
        QCOMPARE(Count(site.server, "USER"), first);
        // The answer must be registered before Run, because Run does not return until the modal
        // dialog closes; the answer then fires from the dialog's own event loop.
        WhenShown<ServerSettingsDialog>([](ServerSettingsDialog *dialog) {
            auto *count =
                qobject_cast<QSpinBox *>(dialog->FindControl(ServerSettingsId::kConnectionCount));
            count->setValue(2);
            dialog->OnOK();
        });
        host.Run(ActionId::SelectServer);
        QCOMPARE(site.project->settings.connectionCount, 2u);
        QVERIFY(site.project->modified);
        // The project has no file path yet, so the title still shows the untitled name while the
        // project is marked modified.
        QVERIFY(host.frame.windowTitle().startsWith("Untitled Project"));
        // The old sessions said goodbye, a new pool logged in and listed again.
        QVERIFY(Count(site.server, "QUIT") >= 1);
        QCOMPARE(Count(site.server, "USER"), first + 2);
        QCOMPARE(Count(site.server, "SYST"), size_t(2));
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
        // The session state in the status bar updates asynchronously after the reconnect, so QTRY
        // keeps polling until it reads 1.
        QTRY_COMPARE(host.frame.Status().SessionState(), 1);
        QVERIFY(host.frame.Status().Part(kSystemPart).kind == StatusPart::Kind::Text);
    }

    // The spin box is changed to 7 and the dialog is then rejected. The whole settings struct must
    // compare equal to the copy taken before, and the USER count must still equal the first
    // load's, which shows no reconnect happened.
    void serverSettingsCancelChangesNothing()
    {
        PyServerSite site;
        ViewHost host;
        host.Open(site.project);
        const ProjectSettings before = site.project->settings;
        WhenShown<ServerSettingsDialog>([](ServerSettingsDialog *dialog) {
            qobject_cast<QSpinBox *>(dialog->FindControl(ServerSettingsId::kConnectionCount))
                ->setValue(7);
            dialog->reject();
        });
        host.Run(ActionId::SelectServer);
        QVERIFY(site.project->settings == before);
        QVERIFY(!site.project->modified);
        QCOMPARE(Count(site.server, "QUIT"), size_t(0));
        QCOMPARE(Count(site.server, "USER"), size_t(before.connectionCount));
    }

    // "keep" is set to Full before the root is changed. Both local-only files start as Create,
    // since the server side is empty. Setting the root to NoSync clears only the subtree without
    // its own mode. Inherit on "keep" then makes everything follow the root's NoSync, so every row
    // ends at 0.
    void rootNoSyncClearsAllActionsButThoseOfOwnModes()
    {
        PyServerSite site;
        site.site.Write("keep/a.txt", "a");
        site.site.Write("other/b.txt", "b");
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        Select(view, "keep");
        host.Run(ActionId::ItemFullSync);
        QCOMPARE(view.GetSelectedItemMode(), std::optional<SyncMode>(SyncMode::Full));
        QCOMPARE(site.project->syncProperties.DirectoryMode("keep"), SyncMode::Full);
        // Expanding "keep" inserts a.txt below it and shifts "other" down by one row, so the index
        // of "other" is looked up again after the first expand.
        view.RowModel()->ToggleExpand(RowIndex(*view.RowModel(), "keep"));
        view.RowModel()->ToggleExpand(RowIndex(*view.RowModel(), "other"));
        const auto create = QString::number(int(ModelAction::Create));
        QCOMPARE(Actions(*view.RowModel()), (QStringList{"keep:" + create, "a.txt:" + create,
                                                         "other:" + create, "b.txt:" + create}));
        host.Run(ActionId::RootNoSync);
        QCOMPARE(site.project->syncProperties.DirectoryMode(""), SyncMode::NoSync);
        QCOMPARE(Actions(*view.RowModel()),
                 (QStringList{"keep:" + create, "a.txt:" + create, "other:0", "b.txt:0"}));
        // Changing a sync mode recomputes the actions with both trees still loaded.
        QVERIFY(view.LocalTree() && view.ServerTree());
        // Inherit removes the override: now nothing is done at all.
        Select(view, "keep");
        host.Run(ActionId::ItemInheritSync);
        QCOMPARE(site.project->syncProperties.DirectoryMode("keep"), SyncMode::Inherit);
        QCOMPARE(view.GetSelectedItemMode(), std::optional<SyncMode>(SyncMode::Inherit));
        QCOMPARE(Actions(*view.RowModel()),
                 (QStringList{"keep:0", "a.txt:0", "other:0", "b.txt:0"}));
        QVERIFY(site.project->modified);
    }

    // "p" is NoSync, so the first load never lists it. Full brings it into scope, and the command
    // lists /www/p and then /www/p/q.
    void fullOnASkippedDirectoryListsItAndShowsItInBothPanels()
    {
        PyServerSite site;
        site.site.Write("p/q/a.txt", "a");
        // Writing straight under site.www puts b.txt on the server only, with kBaseTime as its
        // time; a.txt exists only locally, so its action must be Create.
        WriteFileAt(site.www + "/p/q/b.txt", "b", kBaseTime);
        site.project->syncProperties.SetDirectoryMode("p", SyncMode::NoSync);
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        const size_t listingsBefore = Count(site.server, "MLSD");
        Select(view, "p");
        host.Run(ActionId::ItemFullSync);
        QCOMPARE(Count(site.server, "MLSD"), listingsBefore + 2); // /www/p and /www/p/q
        // Now in scope, the local folder's file is new.
        view.RowModel()->ToggleExpand(RowIndex(*view.RowModel(), "p"));
        view.RowModel()->ToggleExpand(RowIndex(*view.RowModel(), "q"));
        const int row = RowIndex(*view.RowModel(), "b.txt");
        QVERIFY(row >= 0);
        QVERIFY(view.RowModel()->RowAt(row)->GetNode()->ServerItem() != nullptr);
        const int local = RowIndex(*view.RowModel(), "a.txt");
        QVERIFY(local >= 0);
        QVERIFY(view.RowModel()->RowAt(local)->GetNode()->LocalItem() != nullptr);
        QCOMPARE(int(view.RowModel()->RowAt(local)->GetNode()->action), int(ModelAction::Create));
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
    }

    // A listing on demand fills nodes of the task's own. While the worker waits for a held
    // listing, the window paints the panels and works out what is enabled, reading the shown
    // directory; it is still as before the command, and only the UI thread changes it, after the
    // dialog. (Under ThreadSanitizer a worker writing the shown node is a reported race.)
    void aListingOnDemandLeavesTheShownNodesToTheUiThread_data()
    {
        // Every row holds one server reply until the test releases it, so the answer below runs
        // while the worker is blocked in the middle of the listing.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("held");
        // A listing names its directory (MLSD); with LIST (no MLST in FEAT) it then asks for the
        // file times there (MDTM), the listing already read.
        QTest::newRow("enter on an unlisted directory")
            << int(ActionId::ToggleServerDirectory) << QString("MLSD") << QString("/www/p");
        QTest::newRow("enter, held while the file times are read")
            << int(ActionId::ToggleServerDirectory) << QString("MDTM") << QString("/www/p/c.txt");
        QTest::newRow("full sync brings it into scope")
            << int(ActionId::ItemFullSync) << QString("MLSD") << QString("/www/p/q");
    }
    void aListingOnDemandLeavesTheShownNodesToTheUiThread()
    {
        QFETCH(int, action);
        QFETCH(QString, verb);
        QFETCH(QString, held);
        const std::string heldVerb = verb.toStdString();
        const std::string heldPath = held.toStdString();
        // The reply to exactly heldVerb with heldPath is held until ReleaseHeldReplies is called.
        PyFtpOptions options{
            .replies = {{.command = heldVerb, .argument = heldPath, .held = true}}};
        // Only the MDTM row replaces FEAT with a list that has no MLST, which makes the listing
        // use LIST followed by per-file MDTM. The other rows keep the fixture's default FEAT and
        // list with MLSD.
        if (heldVerb == "MDTM")
            options.feat = std::vector<std::string>{" MDTM", " SIZE", " UTF8"};
        PyServerSite site(options);
        site.site.Write("p/q/a.txt", "a");
        WriteFileAt(site.www + "/p/q/b.txt", "b", kBaseTime);
        WriteFileAt(site.www + "/p/c.txt", "c", kBaseTime);
        site.project->syncProperties.SetDirectoryMode("p", SyncMode::NoSync);
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        Select(view, "p");
        // This takes a pointer to the server node of "p" as shown before the command. The checks
        // at the end prove that this same object, not some other node, received the listing.
        const auto shown = std::static_pointer_cast<ServerDirectoryNode>(
            view.GetSelectedItem()->GetNode()->ServerItem());
        QVERIFY(shown && !shown->listed);

        bool painted = false;
        bool untouched = false;
        // The match fires only after the held command has been sent, so the worker is known to be
        // waiting. Grabbing the window paints it, and UpdateStates reads the shown directory at
        // that moment. Only after recording that the node is still unlisted and empty is the held
        // reply released, so the task can finish.
        WhenShown<TaskProgressDialog>(
            [&](TaskProgressDialog *) {
                QVERIFY(!host.frame.grab().isNull());
                host.frame.Router()->UpdateStates();
                painted = true;
                untouched = !shown->listed && !shown->notAccessible &&
                            shown->subdirectories.empty() && shown->files.empty();
                site.server.ReleaseHeldReplies();
            },
            [&](TaskProgressDialog *) {
                const std::vector<std::string> sent = CommandsWithVerb(site.server, heldVerb);
                // The fixture records each command as the verb, a space, and the argument.
                return std::find(sent.begin(), sent.end(), heldVerb + " " + heldPath) != sent.end();
            });
        host.Run(ActionId(action));
        QVERIFY(painted);
        QVERIFY(untouched);
        QVERIFY(shown->listed);
        // In every row /www/p ends with c.txt as its one file and q as its one subdirectory, and
        // each has its parent pointer set to the shown node.
        QCOMPARE(shown->files.size(), size_t(1));
        QCOMPARE(shown->files[0]->parent.lock(), shown);
        QCOMPARE(shown->subdirectories.size(), size_t(1));
        QCOMPARE(shown->subdirectories[0]->parent.lock(), shown);
    }

    void aDirectoryWhoseListingFailsIsMarkedAndClosedThenListedOnTheNextTry()
    {
        // The first MLSD is the root's; the second (the directory's) fails once.
        PyServerSite site(
            {.replies = {{.command = "MLSD", .reply = {"550 Not now."}, .times = 1, .skip = 1}}});
        site.site.Write("d/a.txt", "a");
        WriteFileAt(site.www + "/d/x.txt", "x", kBaseTime);
        site.project->syncProperties.SetDirectoryMode("d", SyncMode::NoSync);
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        Select(view, "d");
        // Run executes an action only when it is enabled. Asserting the state first makes sure the
        // Run below actually did something.
        QVERIFY(host.Enabled(ActionId::ToggleServerDirectory));
        const int rows = view.RowModel()->RowCount();
        host.Run(ActionId::ToggleServerDirectory);
        // The failed listing shows no message box; instead the node is marked notAccessible and
        // stays closed, so the row count does not change.
        QVERIFY(Seams().messageBoxes.shown.empty());
        const auto &directory =
            view.RowModel()->RowAt(RowIndex(*view.RowModel(), "d"))->GetNode()->ServerItem();
        QVERIFY(std::static_pointer_cast<ServerDirectoryNode>(directory)->notAccessible);
        QCOMPARE(view.RowModel()->RowCount(), rows);

        // The reply rule fired only once, so the second toggle lists "d". It shows both the
        // server-only x.txt and the local-only a.txt.
        Select(view, "d");
        host.Run(ActionId::ToggleServerDirectory);
        QVERIFY(Seams().messageBoxes.shown.empty());
        QVERIFY(RowIndex(*view.RowModel(), "x.txt") >= 0);
        QVERIFY(RowIndex(*view.RowModel(), "a.txt") >= 0);
    }

    void timeZoneNotFoundOffersTwoButtonsThatEachMakeTheReloadWork_data()
    {
        QTest::addColumn<bool>("defineZone");
        QTest::addColumn<int>("zone");
        // The GMT button must leave the zone at 0; Define Time Zone chooses 120 in the dialog's
        // combo box.
        QTest::newRow("Set Time Zone to GMT+00:00") << false << 0;
        QTest::newRow("Define Time Zone") << true << 120;
    }
    void timeZoneNotFoundOffersTwoButtonsThatEachMakeTheReloadWork()
    {
        QFETCH(bool, defineZone);
        QFETCH(int, zone);
        // LIST only, no MLST facts, no MDTM: the zone cannot be found.
        PyServerSite site({.feat = std::vector<std::string>{" SIZE"}, .mdtm = false});
        site.site.Write("a.txt", "a");
        // The starting zone of -300 differs from both expected results, so the final comparison
        // shows that the button wrote the zone.
        site.project->settings.timeZone = -300;
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        // The info bar reads "caption | sub-caption | buttons"; the sub-caption here is empty.
        QCOMPARE(Shown(view.ServerPanel()),
                 QString::fromStdString(LookupTaskError(kTaskErrorTimeZoneNotDetected)) +
                     " |  | Define Time Zone, Set Time Zone to GMT+00:00");
        QVERIFY(SaveGrab(&host.frame, "view-zone-not-detected"));
        if (defineZone) {
            // The zone dialog is recognised by containing a combo box. The answer selects the
            // entry whose item data equals zone and then accepts the dialog.
            WhenShown<QDialog>(
                [zone](QDialog *dialog) {
                    auto *combo = dialog->findChild<QComboBox *>();
                    combo->setCurrentIndex(combo->findData(zone));
                    dialog->accept();
                },
                [](QDialog *dialog) { return dialog->findChild<QComboBox *>() != nullptr; });
        }
        InfoBarButton *button = ButtonOf(
            view.ServerPanel(), defineZone ? "Define Time Zone" : "Set Time Zone to GMT+00:00");
        QVERIFY(button);
        // The info-bar button is clicked directly rather than run through the router. The reload
        // it starts finishes through the event loop, which is why QTRY is used.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(Shown(view.ServerPanel()), QString("tree"));
        // Either button ends in a fixed zone, and the reload then succeeds and enables uploading.
        QCOMPARE(site.project->settings.timeZoneDetect, TimeZoneDetection::Fixed);
        QCOMPARE(site.project->settings.timeZone, zone);
        QVERIFY(site.project->modified);
        QVERIFY(host.Enabled(ActionId::UploadChanges));
    }

    void savingANewProjectWritesItPrivatelyAndRemembersIt()
    {
        PyServerSite site;
        ViewHost host;
        host.Open(site.project);
        // The project is forced to modified so the save has a flag to clear.
        site.project->modified = true;
        const std::string path = site.site.Path("saved.mirsand");
        // The file-picker seam returns this path instead of opening a real picker.
        Seams().filePickers.answers.push_back(QString::fromStdString(path));
        host.Run(ActionId::SaveProjectAs);
        // The new project file must be readable and writable by its owner only.
        QCOMPARE(ModeOf(path), mode_t(0600));
        QVERIFY(!site.project->modified);
        QCOMPARE(site.project->filePath, path);
        // The title now starts with the file's base name, without its extension.
        QVERIFY(host.frame.windowTitle().startsWith("saved - "));
        const auto &recent = ProcessRecentProjects().MenuList();
        QVERIFY(std::find(recent.begin(), recent.end(), path) != recent.end());
        // SaveProject is disabled once nothing is modified.
        QVERIFY(!host.Enabled(ActionId::SaveProject));
    }

    void savingIntoAMissingFolderSaysSoAndKeepsTheProjectModified()
    {
        PyServerSite site;
        ViewHost host;
        host.Open(site.project);
        site.project->modified = true;
        const std::string path = site.site.Path("missing/saved.mirsand");
        Seams().filePickers.answers.push_back(QString::fromStdString(path));
        host.Run(ActionId::SaveProjectAs);
        // Exactly one error box is shown, with the path quoted in its text. The project stays
        // unsaved: still modified, with no file path, no file written, and no entry in the recent
        // list.
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("File \"%1\" write error").arg(QString::fromStdString(path)));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QVERIFY(site.project->modified);
        QVERIFY(site.project->filePath.empty());
        QVERIFY(!PathExists(path));
        const auto &recent = ProcessRecentProjects().MenuList();
        QVERIFY(std::find(recent.begin(), recent.end(), path) == recent.end());
    }

    void theSameLocalFolderAgainChangesNothing()
    {
        PyServerSite site;
        site.site.Write("a.txt", "a");
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        const auto tree = view.LocalTree();
        // Answering with the root that is already set leaves the project unmodified and keeps the
        // very same local tree, so nothing is reloaded.
        Seams().filePickers.answers.push_back(QString::fromStdString(site.site.Root()));
        host.Run(ActionId::SelectLocalDirectory);
        QCOMPARE(Seams().filePickers.requests.back().title, QString("Select Local Directory"));
        QVERIFY(!site.project->modified);
        QCOMPARE(view.LocalTree(), tree);

        LocalSite other;
        other.Write("b.txt", "b");
        // A different root marks the project modified and reloads only the local side. b.txt
        // appears, and the USER count stays at the first load's connectionCount.
        Seams().filePickers.answers.push_back(QString::fromStdString(other.Root()));
        host.Run(ActionId::SelectLocalDirectory);
        QVERIFY(site.project->modified);
        QCOMPARE(site.project->settings.localRoot, other.Root());
        QVERIFY(RowIndex(*view.RowModel(), "b.txt") >= 0);
        // Only the local side was read again: no login after the first load's.
        QCOMPARE(Count(site.server, "USER"), size_t(site.project->settings.connectionCount));
    }

    // Showing the log sends QUIT once per connection but keeps the pool, and the session state
    // drops to 0. The reload that follows logs every connection in again, giving twice the USER
    // count, while SYST stays at 1.
    void theServerLogDisconnectsButKeepsThePool()
    {
        PyServerSite site;
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        QVERIFY(host.Enabled(ActionId::ShowServerLog));
        // The log window is closed as soon as it appears so that Run can return.
        WhenShown<FTPLogWindow>([](FTPLogWindow *window) { window->close(); });
        host.Run(ActionId::ShowServerLog);
        const size_t connections = site.project->settings.connectionCount;
        QCOMPARE(Count(site.server, "QUIT"), connections);
        QVERIFY(view.HasSessionPool());
        QTRY_COMPARE(host.frame.Status().SessionState(), 0);
        // The kept pool reconnects: no second SYST.
        host.Run(ActionId::ReloadServerTree);
        QCOMPARE(Count(site.server, "USER"), 2 * connections);
        QCOMPARE(Count(site.server, "SYST"), size_t(1));
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
    }

    // With explicit TLS on the server, the security part first reads image 2. Clicking the centre
    // of the part switches encryption to Auto, the image becomes 3, and the reconnect sends AUTH
    // at least once.
    void theSecurityPartSwitchesAPlainProjectToAutomaticEncryption()
    {
        PyServerSite site({.tls = TlsMode::Explicit});
        ViewHost host;
        host.Open(site.project);
        StatusBar &status = host.frame.Status();
        QTRY_COMPARE(status.Part(kSecurityPart).image, 2);
        QVERIFY(host.Enabled(ActionId::UseAutoEncryption));
        QTest::mouseClick(&status, Qt::LeftButton, {}, status.PartRect(kSecurityPart).center());
        QTRY_COMPARE(site.project->settings.encryption, Encryption::Auto);
        QTRY_COMPARE(status.Part(kSecurityPart).image, 3);
        QVERIFY(site.project->modified);
        QVERIFY(Count(site.server, "AUTH") >= 1);
    }

    void theZoneHintSwitchesAFixedZoneToTheAutomaticOne()
    {
        PyServerSite site;
        // The project starts with a fixed zone of 60 and a correction of 30, which makes the
        // status bar show the zone hint as an icon.
        site.project->settings.timeZoneDetect = TimeZoneDetection::Fixed;
        site.project->settings.timeZone = 60;
        site.project->settings.timeCorrection = 30;
        ViewHost host;
        host.Open(site.project);
        StatusBar &status = host.frame.Status();
        QTRY_COMPARE(status.Part(kZoneHintPart).kind, StatusPart::Kind::Icon);
        // Clicking the hint switches detection to AutoFullTime and resets the correction to 0. The
        // zone value stays 60, and the hint part becomes empty.
        QTest::mouseClick(&status, Qt::LeftButton, {}, status.PartRect(kZoneHintPart).center());
        QTRY_COMPARE(site.project->settings.timeZoneDetect, TimeZoneDetection::AutoFullTime);
        QCOMPARE(site.project->settings.timeCorrection, 0);
        QCOMPARE(site.project->settings.timeZone, 60);
        QTRY_COMPARE(status.Part(kZoneHintPart).kind, StatusPart::Kind::Empty);
        // Two loads, each logging in every connection.
        QCOMPARE(Count(site.server, "USER"), 2 * size_t(site.project->settings.connectionCount));
    }

    void fileRulesFromTheDialogRecompareWithoutReloading()
    {
        PyServerSite site;
        site.site.Write("a.txt", "a");
        site.site.Write("b.log", "b");
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        // The MLSD count and the local tree are kept here so the checks at the end can prove that
        // nothing was listed or reloaded.
        const size_t listings = Count(site.server, "MLSD");
        const auto tree = view.LocalTree();
        // The pattern editor opens from the rules dialog's Add and is answered first.
        WhenShown<QDialog>(
            [](QDialog *editor) {
                editor->findChild<QLineEdit *>(QString::number(PatternDialogId::kPattern))
                    ->setText("*.log");
                // In both dialogs the answer presses the button whose object name is "1". The
                // checks below show that both the pattern and the rules dialog were accepted.
                editor->findChild<QPushButton *>("1")->click();
            },
            [](QDialog *dialog) {
                return dialog->objectName() == QString::number(PatternDialogId::kExcludeDialog);
            });
        // Clicking Add opens the pattern editor modally inside this answer. The editor's own
        // answer, matched by object name, fires from that nested loop.
        WhenShown<FileRulesDialog>([](FileRulesDialog *dialog) {
            dialog->findChild<QPushButton *>(QString::number(FileRulesId::kExcludeAdd))->click();
            dialog->findChild<QPushButton *>("1")->click();
        });
        host.Run(ActionId::EditFileRules);
        QCOMPARE(site.project->excludePatterns, std::vector<std::string>{"*.log"});
        QVERIFY(site.project->modified);
        const int row = RowIndex(*view.RowModel(), "b.log");
        QVERIFY(row >= 0);
        const auto &file =
            static_cast<const FileModelNode &>(*view.RowModel()->RowAt(row)->GetNode());
        // b.log is now excluded and has no action, while a.txt is untouched. The same tree with an
        // unchanged listing count shows the rules were applied by comparing again, not by
        // reloading.
        QVERIFY(file.excluded);
        QCOMPARE(int(file.action), int(ModelAction::None));
        QCOMPARE(view.LocalTree(), tree);
        QCOMPARE(Count(site.server, "MLSD"), listings);
    }

    void aSettingsBroadcastDuringALoadIsAppliedAfterIt()
    {
        // The 1.5-second MLSD delay keeps the "Loading FTP Files" dialog up long enough for the
        // broadcast to arrive during the load.
        PyServerSite site({.replies = {{.command = "MLSD", .delaySeconds = 1.5}}});
        site.site.Write("a.txt", "a");
        ViewHost host;
        WhenShown<TaskProgressDialog>(
            [&host](TaskProgressDialog *) {
                host.frame.Broadcast().Send(BroadcastMessage::ProgramSettingsChanged);
            },
            [](TaskProgressDialog *dialog) {
                return dialog->windowTitle() == "Loading FTP Files";
            });
        ProjectView &view = host.Open(site.project);
        // The pool lived through the load; the sessions close once it has ended.
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
        QTRY_VERIFY(!view.HasSessionPool());
        // Once the load has ended, each connection sends QUIT once, while the server information
        // is kept.
        QCOMPARE(Count(site.server, "QUIT"), size_t(site.project->settings.connectionCount));
        QVERIFY(view.ServerInformation() != nullptr);
        QTRY_COMPARE(host.frame.Status().SessionState(), 0);
    }

    void aSecondReloadPostedBeforeTheTaskWindowIsDroppedInsideIt()
    {
        // The 0.5-second MLSD delay keeps the first reload running while the second posted reload
        // is delivered.
        PyServerSite site({.replies = {{.command = "MLSD", .delaySeconds = 0.5}}});
        ViewHost host;
        host.Open(site.project);
        const size_t listings = Count(site.server, "MLSD");
        // UpdateStates runs before posting, as Run does, so the router has current enabled states
        // when the posted actions arrive.
        host.frame.Router()->UpdateStates();
        host.frame.Router()->PostAction(ActionId::ReloadServerTree);
        host.frame.Router()->PostAction(ActionId::ReloadServerTree);
        // Only one extra listing happens, and the program leaves its busy state before the next
        // reload is posted.
        QTRY_COMPARE(Count(site.server, "MLSD"), listings + 1);
        QTRY_VERIFY(!IsProgramBusy());
        // A reload posted now comes after the second one: had that not been dropped, it would
        // have listed before this one ends.
        host.frame.Router()->UpdateStates();
        host.frame.Router()->PostAction(ActionId::ReloadServerTree);
        QTRY_COMPARE(Count(site.server, "MLSD"), listings + 2);
        QTRY_VERIFY(!IsProgramBusy());
        // Any event still queued is delivered here; the count staying at listings + 2 shows no
        // dropped reload runs late.
        QVERIFY(FlushPostedEvents());
        QCOMPARE(Count(site.server, "MLSD"), listings + 2);
    }
};

MIRSAND_QT_TEST(ViewCommandsTest);

} // namespace mirsand::test

#include "ViewCommandsTest.moc"
