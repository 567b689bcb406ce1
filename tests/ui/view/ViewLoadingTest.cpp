// Opening a project in the real main window against real servers: both trees load behind the
// progress dialog, the panels and the status bar show the outcome, and the failures end in
// the panels' message pages with the server's record showing what was (not) sent.

#include "ViewHost.h"

#include "support/SiteSupport.h"
#include "support/TestCertificateAuthority.h"
#include "support/VsftpdServer.h"
#include "support/qt/TestSeams.h"

#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/model/dialogs/log/FTPLogStore.h"
#include "ui/model/mainwindow/StatusParts.h"

#include "engine/tasks/TaskErrorTable.h"

#include <QPushButton>

#include <unistd.h>

#include <ctime>

namespace mirsand::test {
namespace {

// Turns one status-bar part into the text the tests compare. A text part gives its text, with "
// (grey)" added when drawn in kStatusGrey, and an icon part gives "icon " and its image number.
// For example, a grey "MLST" reads "MLST (grey)" and image 3 reads "icon 3", as the vsftpd row
// expects.
QString DescribePart(const StatusPart &part)
{
    switch (part.kind) {
    case StatusPart::Kind::Text:
        return QString::fromStdString(part.text) + (part.colour == kStatusGrey ? " (grey)" : "");
    case StatusPart::Kind::Icon:
        return "icon " + QString::number(part.image);
    case StatusPart::Kind::Empty:
        break;
    }
    // Reached for Kind::Empty through the break, so an empty part compares as "", like the blanks
    // in kNoServerParts.
    return "";
}

// Parts 0 to 6, the server's.
QStringList ServerParts(const StatusBar &status)
{
    QStringList parts;
    // The range includes both ends, so the list has one entry per part from kSystemPart to
    // kUtf8Part; the expected lists in the tests have seven entries.
    for (int part = kSystemPart; part <= kUtf8Part; ++part)
        parts << DescribePart(status.Part(part));
    return parts;
}

// Seven empty strings: what ServerParts gives when no server part holds text or an icon, i.e. the
// status bar shows nothing about a server.
const QStringList kNoServerParts = {"", "", "", "", "", "", ""};

// Returns the largest connection number among the received commands, or 0 when the record is
// empty. The tests read it as a count of connections, which holds while the fixture numbers
// connections 1, 2, 3 and so on.
int Connections(const FtpServerFixture &server)
{
    int connections = 0;
    for (const ReceivedCommand &command : server.ReceivedCommandRecord())
        connections = std::max(connections, command.connection);
    return connections;
}

// Presses Cancel on the progress dialog with this title as soon as it shows.
void CancelWhenShown(const QString &title)
{
    // The second lambda picks the dialog by its title, so another progress dialog, such as
    // "Loading FTP Files" while waiting for "Loading Local Files", is left running. The first
    // lambda clicks Cancel on the match.
    WhenShown<TaskProgressDialog>(
        [](TaskProgressDialog *dialog) { dialog->CancelButton()->click(); },
        [title](TaskProgressDialog *dialog) { return dialog->windowTitle() == title; });
}

} // namespace

// Each test slot starts a real server fixture and a LocalSite, builds a project for them, opens it
// through a ViewHost, and then checks what the panels, the action states, the status bar, the
// message boxes and the server's command record show.
class ViewLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all slots, ahead of any TLS connection the vsftpd rows open.
    void initTestCase() { TrustTestCertificateAuthority(); }
    // Runs before every slot and data row, so message boxes recorded in Seams() by an earlier test
    // do not count toward the later size checks.
    void init() { ResetUiTestState(); }

    // One row per server kind. The expected parts differ only in the icon number (1 plain, 3
    // explicit TLS) and in whether MLST and UTF-8 are drawn grey.
    void openingLoadsBothPanelsAndFillsTheStatusBar_data()
    {
        QTest::addColumn<bool>("vsftpd");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("pyftpdlib, plain") << false << QStringList{" System:  UNIX Type: L8",
                                                                  "icon 1",
                                                                  "",
                                                                  "Auto: GMT+00:00",
                                                                  "MLST",
                                                                  "MDTM",
                                                                  "UTF-8"};
        QTest::newRow("vsftpd, explicit TLS") << true << QStringList{" System:  UNIX Type: L8",
                                                                     "icon 3",
                                                                     "",
                                                                     "Auto: GMT+00:00",
                                                                     "MLST (grey)",
                                                                     "MDTM",
                                                                     "UTF-8 (grey)"};
    }
    void openingLoadsBothPanelsAndFillsTheStatusBar()
    {
        QFETCH(bool, vsftpd);
        QFETCH(QStringList, parts);
        // Held through the base fixture type so everything after the start runs the same for
        // either server.
        std::unique_ptr<FtpServerFixture> server;
        if (vsftpd) {
            server = std::make_unique<VsftpdServer>(
                VsftpdServer::Start({.tls = TlsMode::Explicit, .forceTls = true}));
        } else {
            server = std::make_unique<PyFtpServer>(PyFtpServer::Start());
        }
        // A server file listed to the minute lets a LIST-only server's zone be found.
        WriteFileAt(server->Root() + "/www/old.txt", "old", std::time(nullptr) - 2 * 86400);
        LocalSite site;
        site.Write("a.txt", "a");
        site.Write("dir/b.txt", "b");
        ChownLike(server->Root() + "/www", server->Root());
        // vsftpd shows the disk as it is: its root folder has its own path.
        const std::string remote = (vsftpd ? server->Root() : std::string()) + "/www";
        auto project = MakeServerProject(*server, site.Root(), remote);
        // Matches the server started with forceTls, which would otherwise refuse the plain login.
        if (vsftpd)
            project->settings.encryption = Encryption::Explicit;

        ViewHost host;
        ProjectView &view = host.Open(project);
        // Shown gives "tree" for a loaded panel. Otherwise it gives the message page as "text |
        // detail | button", the form the failure tests compare.
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
        // The rows merge both sides: "dir" and "a.txt" come from the local site, and "old.txt"
        // exists only on the server. The directory is listed before the files.
        QCOMPARE(RowNames(*view.RowModel()), (QStringList{"dir", "a.txt", "old.txt"}));
        QCOMPARE(view.LocalPanel()->Caption()->Title(), QString::fromStdString(site.Root()));
        // The caption joins the loopback host with the same remote path the project was given, so
        // the vsftpd row shows the full disk path.
        QCOMPARE(view.ServerPanel()->Caption()->Title(),
                 QString::fromStdString("ftp://127.0.0.1" + remote));
        QVERIFY(host.Enabled(ActionId::UploadChanges));
        QVERIFY(host.Enabled(ActionId::ShowServerLog));
        QVERIFY(!host.Enabled(ActionId::UseAutoEncryption));
        // QTRY_COMPARE retries until the seven parts match, because the status bar can still
        // change after Open returns.
        QTRY_COMPARE(ServerParts(host.frame.Status()), parts);
        QCOMPARE(host.frame.Status().SessionState(), 1);
        // One pool for both the opening and the listing: one SYST.
        QCOMPARE(CommandsWithVerb(*server, "SYST").size(), size_t(1));
        QVERIFY(SaveGrab(&host.frame, vsftpd ? "view-loaded-vsftpd-tls" : "view-loaded"));
    }

    // vsftpd does not switch to UTF-8: a project that reads names as Windows-1252 misreads
    // another client's UTF-8 names. The window says so in a box, once per opened server.
    void utf8LookingNamesAreSaidOncePerServer()
    {
        VsftpdServer server = VsftpdServer::Start();
        WriteFileAt(server.Root() + "/www/日本語.html", "page");
        ChownLike(server.Root() + "/www", server.Root());
        LocalSite site;
        site.Write("index.html", "home");
        auto project = MakeServerProject(server, site.Root(), server.Root() + "/www");
        // Makes the project read names as Windows-1252, so the UTF-8 file name written above looks
        // wrong to it.
        project->settings.encoding = ServerEncoding::WindowsDefault;

        ViewHost host;
        host.Open(project);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("The names on the FTP server look like UTF-8, but the project reads "
                         "them as Windows-1252. Choose UTF-8 as the start encoding in the FTP "
                         "server settings."));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Warning"));

        // A reload of the same opened server must not raise the box again; the count stays at one.
        host.Run(ActionId::ReloadServerTree);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
    }

    // The wrong password fails at login and leaves no pool, so the status bar stays empty. The
    // refused root logs in but cannot enter /missing, so the pool exists and the status bar fills.
    void serverLoadFailuresShowInTheServerPanel_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("statusFilled");
        // The table's text, then the server's reply that refused, as the console prints them.
        QTest::newRow("wrong password")
            << true
            << QString("%1 | 530 Authentication failed. | Reload FTP Server Directory")
                   .arg(QString::fromStdString(LookupTaskError(kTaskErrorUserNameOrPassword)))
            << false;
        QTest::newRow("root refused")
            << false
            << QString("%1 | 550 No such file or directory. | Reload FTP Server Directory")
                   .arg(QString::fromStdString(LookupTaskError(kTaskErrorRootDirectoryNotAccessed)))
            << true;
    }
    void serverLoadFailuresShowInTheServerPanel()
    {
        QFETCH(bool, wrongPassword);
        QFETCH(QString, page);
        QFETCH(bool, statusFilled);
        PyFtpServer server = PyFtpServer::Start();
        LocalSite site;
        site.Write("a.txt", "a");
        // "/" lets only the login fail in the wrong-password row. "/missing" lets the login
        // succeed and only the root fail.
        auto project = MakeServerProject(server, site.Root(), wrongPassword ? "/" : "/missing");
        if (wrongPassword)
            project->settings.password = "wrong";
        ViewHost host;
        ProjectView &view = host.Open(project);
        QCOMPARE(Shown(view.ServerPanel()), page);
        // The local side and the project stay as they were.
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
        QVERIFY(view.LocalTree());
        // The server tree is absent while the local tree stays loaded; the failure touches only
        // the server side.
        QVERIFY(!view.ServerTree());
        QVERIFY(!project->modified);
        QVERIFY(!host.Enabled(ActionId::UploadChanges));
        QVERIFY(host.Enabled(ActionId::ReloadServerTree));
        QCOMPARE(view.HasSessionPool(), statusFilled);
        // Lets queued status updates land before the parts are read.
        QCoreApplication::processEvents();
        // Only whether anything shows matters here, so the parts are compared against the empty
        // set rather than an exact list.
        QCOMPARE(ServerParts(host.frame.Status()) != kNoServerParts, statusFilled);
        QVERIFY(SaveGrab(&host.frame,
                         wrongPassword ? "view-server-error-login" : "view-server-error-root"));
    }

    // Nothing listens on the server's port: the page says why the connection failed, in the
    // system's words, as the log does.
    void aRefusedConnectionSaysWhyInTheServerPanel()
    {
        LocalSite site;
        site.Write("a.txt", "a");
        // Built by hand because no server fixture exists; the port comes from FreeLoopbackPort so
        // the connect finds no listener.
        auto project = std::make_shared<Project>();
        project->settings.localRoot = site.Root();
        project->settings.hostName = "127.0.0.1";
        project->settings.port = static_cast<uint32_t>(FreeLoopbackPort());
        project->settings.encryption = Encryption::Plain;
        project->settings.reconnectionCount = 1;
        ViewHost host;
        ProjectView &view = host.Open(project);
        QCOMPARE(Shown(view.ServerPanel()),
                 QString("%1 | Connection refused | Reload FTP Server Directory")
                     .arg(QString::fromStdString(LookupTaskError(kTaskErrorServerConnection))));
        // The first log tab must carry the refusal framed by "***", in the same words the page
        // shows.
        const std::vector<std::string> logs = BuildLogTabTexts(view.LogStore()->Snapshot());
        QVERIFY(!logs.empty() && logs[0].find("*** Connection refused ***\n") != std::string::npos);
        QVERIFY(SaveGrab(&host.frame, "view-server-error-refused"));
    }

    // Two separate blocks, each with its own ViewHost, so the first window is gone before the
    // second opens. The count between them shows that the empty host made no connection.
    void anEmptyHostConnectsNowhereAndAnEmptyLocalRootStillLoadsTheServer()
    {
        PyFtpServer server = PyFtpServer::Start();
        LocalSite site;
        site.Write("a.txt", "a");
        {
            auto project = MakeServerProject(server, site.Root());
            project->settings.hostName.clear();
            ViewHost host;
            ProjectView &view = host.Open(project);
            QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
            // The middle field is empty because no server reply exists to show.
            QCOMPARE(Shown(view.ServerPanel()),
                     QString("FTP server is not defined |  | Select FTP Server"));
            QVERIFY(!view.HasSessionPool());
            QCOMPARE(ServerParts(host.frame.Status()), kNoServerParts);
        }
        QCOMPARE(Connections(server), 0);
        {
            // An empty local root: only the local panel fails, and the server still loads fully.
            auto project = MakeServerProject(server, "");
            ViewHost host;
            ProjectView &view = host.Open(project);
            QCOMPARE(Shown(view.LocalPanel()),
                     QString("Local directory path is not defined |  | Select Local Directory"));
            QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
            // Upload stays off because no local tree exists to compare.
            QVERIFY(!host.Enabled(ActionId::UploadChanges));
            // The load logged in every connection of the pool.
            QCOMPARE(Connections(server), int(project->settings.connectionCount));
        }
    }

    void aMissingLocalRootGivesNoItemAnAction()
    {
        PyFtpServer server = PyFtpServer::Start();
        // The server has one file, so the merged model has at least one row to check.
        WriteFileAt(server.Root() + "/old.txt", "old", kBaseTime);
        LocalSite site;
        // "gone" is never written, so the local load fails while the server loads.
        auto project = MakeServerProject(server, site.Path("gone"));
        ViewHost host;
        ProjectView &view = host.Open(project);
        QCOMPARE(Shown(view.ServerPanel()), QString("tree"));
        QVERIFY(view.LocalPanel()->InfoBar()->CaptionText() == "No access directory");
        // Guards the loop below against passing on zero rows; every row must have no action when
        // the local side failed.
        QVERIFY(view.RowModel()->RowCount() >= 1);
        for (int row = 0; row < view.RowModel()->RowCount(); ++row)
            QCOMPARE(int(view.RowModel()->RowAt(row)->GetNode()->action), int(ModelAction::None));
        QVERIFY(!host.Enabled(ActionId::UploadChanges));
        QVERIFY(SaveGrab(&host.frame, "view-local-error"));
    }

    // A link whose target is gone (a disk that is not mounted) is not an absent item: the local
    // load fails naming it, so nothing uploaded through it shows as to be deleted.
    void aLocalLinkWithoutItsTargetFailsTheLocalLoad()
    {
        // PyServerSite bundles the server fixture, its www folder, a local site and the project
        // used below.
        PyServerSite site;
        WriteFileAt(site.www + "/media/photo0.jpg", "photo", kBaseTime);
        site.site.Write("index.html", "home");
        // symlink returns 0 on success; the target directory is not created, so the link dangles.
        QVERIFY(symlink("/no-such-disk/media", site.site.Path("media").c_str()) == 0);
        ViewHost host;
        ProjectView &view = host.Open(site.project);
        QCOMPARE(view.LocalPanel()->InfoBar()->CaptionText(), QString("No access directory"));
        // The sub-caption names the link itself, then on a new line the target it points to and
        // the system's error text.
        QCOMPARE(view.LocalPanel()->InfoBar()->SubCaptionText(),
                 QString::fromStdString(site.site.Path("media") +
                                        "\nlink to /no-such-disk/media: No such file or "
                                        "directory"));
        QVERIFY(!view.LocalTree());
        for (int row = 0; row < view.RowModel()->RowCount(); ++row)
            QCOMPARE(int(view.RowModel()->RowAt(row)->GetNode()->action), int(ModelAction::None));
        QVERIFY(!host.Enabled(ActionId::UploadChanges));
    }

    // A path from the disk stands on the panel's page with its control characters as "?".
    void aLocalLoadFailureShowsThePathsControlCharactersAsQuestionMarks()
    {
        PyFtpServer server = PyFtpServer::Start();
        LocalSite site;
        ViewHost host;
        // The path holds a newline and an escape character after "gone".
        ProjectView &view = host.Open(MakeServerProject(server, site.Path("gone\n\x1b[31m")));
        QCOMPARE(view.LocalPanel()->InfoBar()->CaptionText(), QString("No access directory"));
        QCOMPARE(view.LocalPanel()->InfoBar()->SubCaptionText(),
                 QString::fromStdString(site.Path("gone??[31m") + "\nNo such file or directory"));
    }

    // A sync setting whose path matches nothing (a letter-case slip) protects nothing: opening
    // the project says so once, in one box naming each such path, and reloading says nothing
    // more. A project whose paths all name something opens without a box.
    void syncSettingsThatMatchNothingAreSaidOnce()
    {
        PyFtpServer server = PyFtpServer::Start();
        WriteFileAt(server.Root() + "/uploads/user.jpg", "picture", kBaseTime);
        LocalSite site;
        site.Write("index.html", "home");
        // Creates uploads on the local side too, so the lower-case settings below name items that
        // exist.
        MakeDirectories(site.Path("uploads"));
        auto project = MakeServerProject(server, site.Root());
        project->syncProperties.SetDirectoryMode("uploads", SyncMode::Merge);
        project->syncProperties.SetFileMode("index.html", SyncMode::Full);
        {
            ViewHost host;
            host.Open(project);
            // With every path matching, the open completes the server tree and raises no box.
            QVERIFY(host.View()->ServerTree());
            QVERIFY(Seams().messageBoxes.shown.empty());
        }

        // The capitalised names match nothing, because the comparison keeps letter case. They join
        // the earlier settings, which still match.
        project->syncProperties.SetDirectoryMode("Uploads", SyncMode::NoSync);
        project->syncProperties.SetFileMode("Index.html", SyncMode::NoSync);
        ViewHost host;
        host.Open(project);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        const ShownMessageBox &box = Seams().messageBoxes.shown.front();
        QCOMPARE(box.caption, QString("Warning"));
        QCOMPARE(int(box.icon), int(MessageIcon::Warning));
        // The box lists each unmatched setting on its own line, kind first, and leaves out the
        // matching ones.
        QCOMPARE(box.text, QString("These sync settings match nothing on the local site or on the "
                                   "FTP server, so they apply to nothing (names are compared with "
                                   "their letter case):\nDirectory: Uploads\nFile: Index.html"));
        host.Run(ActionId::ReloadServerTree);
        host.Run(ActionId::ReloadLocalTree);
        // Reloading both trees adds no second box.
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
    }

    void cancelDuringTheOpeningsLocalLoadStopsBeforeAnyConnection()
    {
        PyFtpServer server = PyFtpServer::Start();
        LocalSite site;
        // Large enough to be still loading when the dialog shows.
        for (int directory = 0; directory < 150; ++directory) {
            for (int file = 0; file < 200; ++file) {
                site.Write("d" + std::to_string(directory) + "/f" + std::to_string(file), "",
                           std::nullopt);
            }
        }
        // Registered before Open, because the dialog shows while Open is running.
        CancelWhenShown("Loading Local Files");
        ViewHost host;
        ProjectView &view = host.Open(MakeServerProject(server, site.Root()));
        QCOMPARE(Shown(view.LocalPanel()),
                 QString("Loading canceled by user |  | Reload Local Directory"));
        // The server panel reports stopped-by-user even though its load never began; the detail
        // field is empty because no server replied.
        QCOMPARE(Shown(view.ServerPanel()),
                 QString("%1 |  | Reload FTP Server Directory")
                     .arg(QString::fromStdString(LookupTaskError(kTaskErrorStoppedByUser))));
        QVERIFY(!view.LocalTree());
        QVERIFY(!view.ServerTree());
        // Zero connections proves the cancel ended the opening before any login.
        QCOMPARE(Connections(server), 0);
        QVERIFY(SaveGrab(&host.frame, "view-stopped"));
    }

    void cancelDuringADelayedListingShowsStoppedByUser()
    {
        // The MLSD reply is held, so the listing stays pending while the "Loading FTP Files"
        // dialog shows.
        PyFtpServer server = PyFtpServer::Start({.replies = {{.command = "MLSD", .held = true}}});
        LocalSite site;
        site.Write("a.txt", "a");
        CancelWhenShown("Loading FTP Files");
        ViewHost host;
        ProjectView &view = host.Open(MakeServerProject(server, site.Root()));
        // Held replies are released only after Open returns, so the listing cannot finish before
        // Cancel is pressed.
        server.ReleaseHeldReplies();
        QCOMPARE(Shown(view.ServerPanel()),
                 QString("%1 |  | Reload FTP Server Directory")
                     .arg(QString::fromStdString(LookupTaskError(kTaskErrorStoppedByUser))));
        // The local tree, loaded before the listing, stays as it is.
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
        QVERIFY(!view.ServerTree());
    }
};

MIRSAND_QT_TEST(ViewLoadingTest);

} // namespace mirsand::test

#include "ViewLoadingTest.moc"
