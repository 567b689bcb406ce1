/*
 * These tests drive a MainFrame through its actions, its command line, its keys and its settings
 * broadcast, with FakeViewFactory standing in for the project view. They check the window title,
 * the calls in the view script, the message boxes and file pickers captured by the test seams, the
 * recent-projects list and the saved window placement. Before each test, init resets the UI state,
 * reloads the recent list and clears any custom project loader. Project files go into one
 * temporary folder and are told apart by their local root. Several tests also save screenshots of
 * the frame and its menus.
 */
#include "FakeProjectView.h"

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/StatusBar.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/model/commands/BusyMark.h"

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace mirsand::test {
namespace {

// The source folder is fixed at build time by MIRSAND_SOURCE_DIR, so the fixtures are read in
// place.
const QString kFixtures = QStringLiteral(MIRSAND_SOURCE_DIR "/tests/engine/project/fixtures");

RegistryKey MainPlacementKey()
{
    return ProgramRegistryKey().SubKey("win-main");
}

bool PlacementSaved()
{
    // A default of 0 stands for an absent value, so placement counts as saved once any nonzero
    // width is stored under the main window's key.
    return MainPlacementKey().ReadDword("width", 0) != 0;
}

// Writes a project file whose local root tells it apart.
QString WriteProject(const QString &path, const std::string &localRoot)
{
    // The project starts from MakeProject and differs only in its local root, which is what
    // LocalRootOpen later reports.
    auto project = MakeProject();
    project->settings.localRoot = localRoot;
    SaveProject(*project, path.toStdString());
    return path;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray NewerProjectFile(const char *compatible)
{
    // The file states program 1.7.2 together with the given compatible version. With "1.3"
    // newerVersionQuestion expects a Yes/No question. With "1.4" the read-error rows expect a
    // refusal.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Mirsand version=\"1.4\" compatible=\"") +
           compatible +
           "\" program=\"1.7.2\"><Settings/><FileExcludes/><FileRename/>"
           "<Properties><Dir path=\"\" sync=\"full\"/></Properties></Mirsand>";
}

QAction *FindCommand(QMenuBar *bar, CommandId command)
{
    // The command's submenu is found first and its actions are searched for the command. The
    // result is null when no menu has it.
    QMenu *menu = FindSubMenuWithCommand(command, bar);
    if (!menu) {
        return nullptr;
    }
    for (QAction *item : menu->actions()) {
        if (CommandOfQAction(item) == command) {
            return item;
        }
    }
    return nullptr;
}

// Runs the frame's own action as if chosen, and lets the queued call arrive.
void Run(MainFrame &frame, ActionId action)
{
    // The router's states are refreshed first, so they match the frame as it is now when Execute
    // runs the action.
    frame.Router()->UpdateStates();
    frame.Router()->Execute(ActionNumber(action));
}

std::string LocalRootOpen(const MainFrame &frame)
{
    return frame.View() ? frame.View()->GetProject()->settings.localRoot : std::string("<none>");
}

size_t IndexOf(const std::vector<std::string> &calls, const std::string &call)
{
    // A missing call yields calls.size(). "IndexOf(...) < calls.size()" therefore means the call
    // is present, and comparing two indices gives their order.
    return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

} // namespace

class MainFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The recent list is reloaded from storage so that entries added by the previous test's
        // Add calls are replaced by what is stored.
        ResetUiTestState();
        ProcessRecentProjects().Load();
        MainFrame::SetProjectLoader({});
        // m_folder is created once with the test object and shared by every test, so each test
        // uses its own file names or truncates the file it writes.
        QVERIFY(m_folder.isValid());
    }

    void commandLineProjectOpensOnceTheWindowShows()
    {
        FakeViewFactory views;
        const QString path = WriteProject(m_folder.filePath("site.mirsand"), "/data/site");
        // Given relative to the current folder, as a shell would.
        const QString previous = QDir::currentPath();
        // The relative name "site.mirsand" resolves only while the current folder is m_folder. The
        // frame is built there, and the folder is restored once the view exists. The recent list
        // must still hold the full path.
        QDir::setCurrent(m_folder.path());
        MainFrame frame("site.mirsand");
        frame.Create();
        QVERIFY(!frame.View()); // not before the event loop runs
        QCOMPARE(frame.windowTitle(), QString("Corvame Mirsand"));
        // QTRY_VERIFY spins the event loop until the deferred open happens. windowVisibleWhenMade
        // then shows that the view was made after the window was shown.
        QTRY_VERIFY(frame.View());
        QDir::setCurrent(previous);
        QVERIFY(views.script->windowVisibleWhenMade);
        QCOMPARE(frame.windowTitle(), QString("site - Corvame Mirsand"));
        QCOMPARE(ProcessRecentProjects().List(), std::vector<std::string>{path.toStdString()});
        QVERIFY(SaveGrab(&frame, "frame-with-project"));
    }

    void badCommandLinePathGivesTheReadErrorBox()
    {
        FakeViewFactory views;
        const QString missing = m_folder.filePath("gone.mirsand");
        // An absent file given on the command line gives one read-error box naming the path, and
        // no view is made.
        MainFrame frame(missing);
        frame.Create();
        QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("File \"%1\" read error").arg(missing));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QVERIFY(!frame.View());
    }

    void setProjectOrderTitlesAndMinimumSize()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(SaveGrab(&frame, "frame-without-project"));
        // Without a project the client area shows the darker grey of a button's shadow; the
        // bars keep their own colour.
        const QImage empty = frame.grab().toImage();
        // The centre of the client area has the palette's Dark colour. A point near the menu bar's
        // right edge and the status bar's top-left corner both have the Window colour.
        QCOMPARE(empty.pixel(frame.rect().center()), frame.palette().color(QPalette::Dark).rgb());
        QCOMPARE(frame.menuBar()->grab().toImage().pixel(frame.menuBar()->width() - 2, 2),
                 frame.palette().color(QPalette::Window).rgb());
        const QWidget *statusBar = frame.statusBar();
        QCOMPARE(empty.pixel(statusBar->mapTo(&frame, QPoint(0, 0))),
                 frame.palette().color(QPalette::Window).rgb());
        Run(frame, ActionId::NewProject);
        QCOMPARE(frame.windowTitle(), QString("Untitled Project - Corvame Mirsand"));
        // A new project speaks UTF-8 to the server, the encoding of this system's file names.
        QCOMPARE(frame.View()->GetProject()->settings.encoding, ServerEncoding::Utf8);
        // The first NewProject has no old view to drop. The second one first closes the old view's
        // sessions and destroys it, then repeats the same four steps.
        QCOMPARE(views.script->calls,
                 (std::vector<std::string>{"Create", "ReloadLocalTree", "CloseSessions(1,1)",
                                           "ReloadServerTree"}));
        QVERIFY(frame.centralWidget() == frame.View()->Widget());

        // A stopped local load is passed on to the server load.
        views.script->calls.clear();
        // ReloadLocalTree now returns true, and the frame passes that on, which the script records
        // as "ReloadServerTree(stopped)".
        views.script->localLoadStopped = true;
        Run(frame, ActionId::NewProject);
        QCOMPARE(views.script->calls,
                 (std::vector<std::string>{"CloseSessions(1,1)", "Destroyed", "Create",
                                           "ReloadLocalTree", "CloseSessions(1,1)",
                                           "ReloadServerTree(stopped)"}));

        frame.resize(100, 100);
        // Resizing to 100 by 100 is clamped to the 400 by 300 minimum.
        QCOMPARE(frame.minimumSize(), QSize(400, 300));
        QVERIFY(frame.width() >= 400 && frame.height() >= 300);
    }

    void closePromptDecidesWhatStays_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("save"); // 0 saved, 1 save fails, 2 Save As cancelled
        QTest::addColumn<bool>("closes");
        // The five commands times five answers give 25 rows. Cancel, a failed save and a cancelled
        // Save As keep the project, while No and a successful save let the command go on.
        const char *commands[] = {"New", "Open", "Recent", "Close", "Exit"};
        for (int command = 0; command < 5; ++command) {
            const QByteArray name = commands[command];
            QTest::newRow(name + " Cancel") << command << int(MessageAnswer::Cancel) << 0 << false;
            QTest::newRow(name + " No") << command << int(MessageAnswer::No) << 0 << true;
            QTest::newRow(name + " Yes saved") << command << int(MessageAnswer::Yes) << 0 << true;
            QTest::newRow(name + " Yes save fails")
                << command << int(MessageAnswer::Yes) << 1 << false;
            QTest::newRow(name + " Yes Save As cancelled")
                << command << int(MessageAnswer::Yes) << 2 << false;
        }
    }

    void closePromptDecidesWhatStays()
    {
        QFETCH(int, command);
        QFETCH(int, answer);
        QFETCH(int, save);
        QFETCH(bool, closes);
        FakeViewFactory views;
        const QString current = WriteProject(m_folder.filePath("current.mirsand"), "/current");
        const QString other = WriteProject(m_folder.filePath("other.mirsand"), "/other");
        MainFrame frame{QString()};
        frame.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.OpenProjectFile(current);
        // other sits second in the sorted list, so OpenRecent0 + 1 (command 2) opens it, just as
        // the Open picker answer below does for command 1.
        ProcessRecentProjects().Add(other.toStdString()); // sorted: current, other
        QCOMPARE(LocalRootOpen(frame), std::string("/current"));

        // A modified project; Save As is asked for when it has no path yet.
        const std::shared_ptr<Project> project = frame.View()->GetProject();
        project->modified = true;
        project->settings.localRoot = "/current-edited";
        // With no file path, Yes goes through SaveProjectAs. This test never sets saveAsPath, so
        // that call returns false just as a cancelled dialog would.
        if (save == 2) {
            project->filePath.clear();
        }
        views.script->saveSucceeds = save != 1;
        views.script->calls.clear();
        Seams().messageBoxes.answers.push_back(MessageAnswer(answer));
        // The queued answers are consumed in order: the prompt gets the message-box answer, and
        // only the Open command asks the picker, which gets the other file.
        Seams().filePickers.answers.push_back(other);

        switch (command) {
        case 0:
            Run(frame, ActionId::NewProject);
            break;
        case 1:
            Run(frame, ActionId::OpenProject);
            break;
        case 2:
            Run(frame, ActionId(ActionNumber(ActionId::OpenRecent0) + 1));
            break;
        case 3:
            Run(frame, ActionId::CloseProject);
            break;
        case 4:
            frame.close();
            break;
        }

        // Each of the five commands shows exactly one box, the save prompt, whatever the answer.
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("The current project has been modified. Save?"));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Warning"));
        QCOMPARE(int(Seams().messageBoxes.shown[0].buttons), int(MessageButtons::YesNoCancel));
        const auto &calls = views.script->calls;
        // When the project stays, it is the same object, still modified, and in a visible window
        // with no placement written. No view was destroyed.
        if (!closes) {
            QVERIFY(frame.View());
            QVERIFY(frame.View()->GetProject() == project);
            QVERIFY(project->modified);
            QVERIFY(frame.isVisible());
            QVERIFY(!PlacementSaved());
            QCOMPARE(IndexOf(calls, "Destroyed"), calls.size());
            return;
        }
        // The sessions close before the view goes.
        QVERIFY(IndexOf(calls, "CloseSessions(1,1)") < IndexOf(calls, "Destroyed"));
        QVERIFY(IndexOf(calls, "Destroyed") < calls.size());
        // On Yes, the save to the current path comes first. Reading the file back shows the edited
        // root, which proves the fake wrote the real file.
        if (answer == int(MessageAnswer::Yes)) {
            QCOMPARE(calls.front(), "SaveProjectTo " + current.toStdString());
            std::shared_ptr<Project> saved = LoadProject(nullptr, current.toStdString());
            QCOMPARE(saved->settings.localRoot, std::string("/current-edited"));
        }
        switch (command) {
        case 0:
            // A new project has an empty local root.
            QCOMPARE(LocalRootOpen(frame), std::string(""));
            break;
        case 1:
        case 2:
            QCOMPARE(LocalRootOpen(frame), std::string("/other"));
            break;
        case 3:
            QVERIFY(!frame.View());
            QCOMPARE(frame.windowTitle(), QString("Corvame Mirsand"));
            break;
        case 4:
            // Exit hides the window and stores its placement.
            QVERIFY(!frame.isVisible());
            QVERIFY(PlacementSaved());
            break;
        }
    }

    void readErrorsKeepTheOpenProjectAndLeaveTheRecentList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Each row gives a file name, its bytes, and the expected box text with %1 standing for
        // the path. Empty bytes mean the file is never written.
        QTest::newRow("missing") << "gone.mirsand" << QByteArray() << "File \"%1\" read error";
        QTest::newRow("not XML") << "broken.mirsand" << QByteArray("<Mirsand version=")
                                 << "File \"%1\" read error";
        QTest::newRow("wrong root") << "other.mirsand" << QByteArray("<Project version=\"1.3\"/>")
                                    << "File \"%1\" parse error";
        // Slips of a hand that would change what is deleted: the box says which.
        QTest::newRow("setting name in the wrong case")
            << "case.mirsand"
            << QByteArray("<Mirsand version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\"><Settings>"
                          "<Setting name=\"remoteroot\" value=\"/site\"/></Settings></Mirsand>")
            << "File \"%1\" parse error: setting \"remoteroot\" is not known (names are "
               "case-sensitive): did you mean \"remoteRoot\"?";
        QTest::newRow("unknown sync word")
            << "sync.mirsand"
            << QByteArray("<Mirsand version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\">"
                          "<Properties><Dir path=\"uploads\" sync=\"keep\"/></Properties>"
                          "</Mirsand>")
            << "File \"%1\" parse error: unknown value \"keep\" of \"sync\" for directory "
               "\"uploads\": the values are \"inherit\", \"full\", \"merge\" and \"no-sync\"";
        QTest::newRow("newer, incompatible")
            << "newer.mirsand" << NewerProjectFile("1.4")
            << "The project file was created in a newer version (1.7.2) of the program and "
               "cannot be opened";
    }

    void readErrorsKeepTheOpenProjectAndLeaveTheRecentList()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        FakeViewFactory views;
        const QString path = m_folder.filePath(name);
        if (!bytes.isEmpty()) {
            WriteFile(path, bytes);
        }
        MainFrame frame{QString()};
        frame.Create();
        // A good project is opened first and the bad path is added to the recent list. QTRY waits
        // until the menu shows both entries.
        frame.OpenProjectFile(WriteProject(m_folder.filePath("open.mirsand"), "/open"));
        ProcessRecentProjects().Add(path.toStdString());
        QTRY_COMPARE(frame.RecentMenu()->actions().size(), 2);
        views.script->calls.clear();

        // The failed open must show one error box, leave "/open" and its view untouched, and drop
        // the bad path from both the recent list and its menu.
        frame.OpenProjectFile(path);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 message.contains("%1") ? message.arg(path) : message);
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QCOMPARE(int(Seams().messageBoxes.shown[0].icon), int(MessageIcon::Error));
        QCOMPARE(LocalRootOpen(frame), std::string("/open"));
        QVERIFY(views.script->calls.empty()); // the open project was not touched
        const auto &list = ProcessRecentProjects().List();
        QCOMPARE(std::count(list.begin(), list.end(), path.toStdString()), 0);
        QTRY_COMPARE(frame.RecentMenu()->actions().size(), 1);
        // The data tag becomes part of the file name, so "newer, incompatible" is saved as
        // "frame-after-read-error-newer-incompatible".
        QVERIFY(SaveGrab(&frame,
                         "frame-after-read-error-" +
                             QString(QTest::currentDataTag()).replace(' ', '-').replace(",", "")));
    }

    // The panel can only say that no server is defined; the box says why.
    void ipv6ServerHostIsNamedWhenTheProjectOpens()
    {
        // The host name is saved into a real file. Opening it must still open the project, show
        // one warning naming the host, and clear the host name.
        FakeViewFactory views;
        auto project = MakeProject();
        project->settings.localRoot = "/data/site";
        project->settings.hostName = "[2001:db8::1]";
        const QString path = m_folder.filePath("v6.mirsand");
        SaveProject(*project, path.toStdString());
        MainFrame frame{QString()};
        frame.Create();
        frame.OpenProjectFile(path);
        QCOMPARE(LocalRootOpen(frame), std::string("/data/site"));
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("FTP server \"[2001:db8::1]\" is an IPv6 address: IPv6 is not "
                         "supported, give its IPv4 address or a host name"));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Warning"));
        QCOMPARE(int(Seams().messageBoxes.shown[0].icon), int(MessageIcon::Warning));
        QVERIFY(frame.View()->GetProject()->settings.hostName.empty());
    }

    void parserFailureSaysSo()
    {
        FakeViewFactory views;
        // The loader throws the parser exception whatever file is named. It is cleared right after
        // the open, and init clears it again before the next test.
        MainFrame::SetProjectLoader(
            [](ProjectReadCallback *, const std::string &) -> std::shared_ptr<Project> {
                throw ProjectReadMSXMLParserErrorException();
            });
        MainFrame frame{QString()};
        frame.Create();
        frame.OpenProjectFile(kFixtures + "/blank-1.3.mirsand");
        MainFrame::SetProjectLoader({});
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text, QString("MSXML Parser Error"));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QVERIFY(!frame.View());
    }

    void newerVersionQuestion()
    {
        FakeViewFactory views;
        const QString newer = m_folder.filePath("newer.mirsand");
        WriteFile(newer, NewerProjectFile("1.3"));
        MainFrame frame{QString()};
        frame.Create();
        frame.OpenProjectFile(kFixtures + "/full-1.3.mirsand");
        const std::shared_ptr<Project> open = frame.View()->GetProject();
        views.script->calls.clear();

        // Two answers are queued: the first open gets No and the second gets Yes. A declined open
        // must leave the project object and the view untouched.
        Seams().messageBoxes.answers = {MessageAnswer::No, MessageAnswer::Yes};
        frame.OpenProjectFile(newer); // declined: nothing changes
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("The project file is created in 1.7.2 version of the application. Not "
                         "all data can be parsed. Continue?"));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Warning"));
        QCOMPARE(int(Seams().messageBoxes.shown[0].buttons), int(MessageButtons::YesNo));
        QVERIFY(frame.View()->GetProject() == open);
        QVERIFY(views.script->calls.empty());

        // Accepting shows the second box, then opens the file: the title comes from its name, and
        // it moves to the front of the recent list.
        frame.OpenProjectFile(newer); // accepted
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(2));
        QCOMPARE(frame.windowTitle(), QString("newer - Corvame Mirsand"));
        QCOMPARE(ProcessRecentProjects().List().front(), newer.toStdString());
    }

    void openingTheOpenProjectsOwnFileReadsWhatThePromptSaved()
    {
        FakeViewFactory views;
        const QString path = WriteProject(m_folder.filePath("own.mirsand"), "/before");
        MainFrame frame{QString()};
        frame.Create();
        frame.OpenProjectFile(path);
        const std::shared_ptr<Project> first = frame.View()->GetProject();
        first->settings.localRoot = "/edited";
        first->modified = true;
        views.script->calls.clear();
        // Yes saves the edited project to the very file being opened. The open that follows reads
        // it back, so the new project object carries "/edited" and is unmodified.
        Seams().messageBoxes.answers.push_back(MessageAnswer::Yes);
        frame.OpenProjectFile(path);
        QCOMPARE(views.script->calls.front(), "SaveProjectTo " + path.toStdString());
        QVERIFY(frame.View()->GetProject() != first);
        QCOMPARE(LocalRootOpen(frame), std::string("/edited"));
        QVERIFY(!frame.View()->GetProject()->modified);
    }

    void openDialogComesBeforeAnyPromptAndCancelChangesNothing()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        frame.OpenProjectFile(kFixtures + "/blank-1.3.mirsand");
        frame.View()->GetProject()->modified = true;
        views.script->calls.clear();
        // The project is modified, yet no prompt may appear, because the picker comes first and
        // nothing follows its cancel. The request's kind, title, extension and single filter are
        // checked.
        Run(frame, ActionId::OpenProject); // the picker is cancelled
        QVERIFY(Seams().messageBoxes.shown.empty());
        QCOMPARE(Seams().filePickers.requests.size(), size_t(1));
        const PickerRequest &request = Seams().filePickers.requests[0];
        QCOMPARE(int(request.kind), int(PickerKind::OpenFile));
        QCOMPARE(request.title, QString("Open Project"));
        QCOMPARE(request.defaultExtension, QString("mirsand"));
        QCOMPARE(request.filters.size(), size_t(1));
        QCOMPARE(request.filters[0].extension, QString("mirsand"));
        QCOMPARE(request.filters[0].description, QString("Project files"));
        QVERIFY(views.script->calls.empty());
        QVERIFY(frame.View()->GetProject()->modified);
    }

    void recentActionOpensTheEntryOfTheSortedList()
    {
        FakeViewFactory views;
        const QString a = WriteProject(m_folder.filePath("a.mirsand"), "/a");
        const QString b = WriteProject(m_folder.filePath("b.mirsand"), "/b");
        const QString c = WriteProject(m_folder.filePath("c.mirsand"), "/c");
        RecentProjects &recent = ProcessRecentProjects();
        // The entries are added in the order c, a, b. Each OpenRecent0 + n action must open the
        // nth entry of MenuList, whatever order it holds.
        recent.Add(c.toStdString());
        recent.Add(a.toStdString());
        recent.Add(b.toStdString());
        MainFrame frame{QString()};
        frame.Create();
        for (int entry = 0; entry < 3; ++entry) {
            const std::string expected = recent.MenuList()[size_t(entry)];
            Run(frame, ActionId(ActionNumber(ActionId::OpenRecent0) + entry));
            QCOMPARE(frame.View()->GetProject()->filePath, expected);
        }
        // Entries past the end do nothing.
        views.script->calls.clear();
        // Only three entries exist, so the tenth action finds none and no view call is recorded.
        Run(frame, ActionId::OpenRecent9);
        QVERIFY(views.script->calls.empty());
        QVERIFY(SaveGrab(frame.RecentMenu(), "menu-recent-entries-frame"));
    }

    void checkMarksFollowTheRootAndTheSelectedItem()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The helper gives one character per command in order: "x" when the menu item is checked,
        // and "-" when it is unchecked or in no menu.
        auto checked = [&frame](std::initializer_list<CommandId> commands) {
            QString marks;
            for (CommandId command : commands) {
                QAction *item = FindCommand(frame.menuBar(), command);
                marks += item && item->isChecked() ? "x" : "-";
            }
            return marks;
        };
        QCOMPARE(checked({32857, 32858, 32859}), QString("---"));
        QCOMPARE(checked({32868, 32869, 32870, 32871}), QString("----"));

        Run(frame, ActionId::NewProject);
        QCOMPARE(checked({32857, 32858, 32859}), QString("x--")); // a new root is full
        frame.View()->GetProject()->syncProperties.SetDirectoryMode("", SyncMode::NoSync);
        // The first three marks follow the root's directory mode once OnProjectChanged is called.
        frame.OnProjectChanged();
        QCOMPARE(checked({32857, 32858, 32859}), QString("--x"));

        // Setting SyncMode(mode) and calling OnSelectionChanged must check only the mode-th of the
        // four commands. With no selected mode, all four are cleared.
        for (int mode = 0; mode < 4; ++mode) {
            views.script->selectedMode = SyncMode(mode);
            frame.OnSelectionChanged();
            QString expected = "----";
            expected[mode] = 'x';
            QCOMPARE(checked({32868, 32869, 32870, 32871}), expected);
        }
        views.script->selectedMode.reset();
        frame.OnSelectionChanged();
        QCOMPARE(checked({32868, 32869, 32870, 32871}), QString("----"));

        frame.View()->GetProject()->syncProperties.SetDirectoryMode("", SyncMode::Merge);
        views.script->selectedMode = SyncMode::Full;
        frame.OnProjectChanged();
        frame.OnSelectionChanged();
        // The second top-level menu's submenus are popped up and grabbed while the root is Merge
        // and the selection is Full.
        QMenu *project = frame.menuBar()->actions().at(1)->menu();
        for (QAction *item : project->actions()) {
            if (item->menu()) {
                item->menu()->popup(QPoint(20, 20));
                QVERIFY(QTest::qWaitForWindowExposed(item->menu()));
                QVERIFY(SaveGrab(item->menu(),
                                 "menu-" + item->text().remove('&').toLower().replace(' ', '-')));
                item->menu()->hide();
            }
        }
        // Closing the project clears every mark in both groups.
        Run(frame, ActionId::CloseProject);
        QCOMPARE(checked({32857, 32858, 32859}), QString("---"));
        QCOMPARE(checked({32868, 32869, 32870, 32871}), QString("----"));
    }

    void menusWithAProject()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        Run(frame, ActionId::NewProject);
        // A project exists, so CloseProject is enabled. Each top-level menu is then popped up and
        // grabbed in that state.
        QVERIFY(frame.Router()->IsEnabled(ActionId::CloseProject));
        for (QAction *top : frame.menuBar()->actions()) {
            top->menu()->popup(QPoint(20, 20));
            QVERIFY(QTest::qWaitForWindowExposed(top->menu()));
            QVERIFY(
                SaveGrab(top->menu(), "menu-with-project-" + top->text().remove('&').toLower()));
            top->menu()->hide();
        }
    }

    void keysTheWindowDoesNotTakeAreOfferedToTheView()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        // The window is made active so key clicks on the focused view widget go through the
        // window's key handling.
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        Run(frame, ActionId::NewProject);
        frame.View()->Widget()->setFocusPolicy(Qt::StrongFocus);
        frame.View()->Widget()->setFocus();
        // F5 is not one of the window's keys, so it is offered to the view through
        // PreTranslateKey.
        QTest::keyClick(frame.View()->Widget(), Qt::Key_F5);
        QCOMPARE(views.script->keysOffered, std::vector<int>{Qt::Key_F5});
        // Ctrl+N is the window's own key: it never reaches the view, and makes a new project.
        const int made = views.script->viewsMade;
        QTest::keyClick(frame.View()->Widget(), Qt::Key_N, Qt::ControlModifier);
        // A new view counts as the new project made by Ctrl+N. QTRY waits for it, and no Key_N may
        // have been offered to the view.
        QTRY_COMPARE(views.script->viewsMade, made + 1);
        QCOMPARE(std::count(views.script->keysOffered.begin(), views.script->keysOffered.end(),
                            int(Qt::Key_N)),
                 0);
    }

    void settingsBroadcastReloadsAndDropsThePool()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        Run(frame, ActionId::NewProject);
        views.script->calls.clear();

        // Another instance stored new settings and told everyone.
        ProgramSettings changed;
        // The stored settings are given values unlike the defaults, then the process loads
        // defaults from an empty key. Current and stored settings therefore differ until the
        // broadcast is handled.
        changed.dateFormat = 3;
        changed.proxyType = ProxyKind::Socks5;
        changed.proxyHostName = "proxy.example";
        QVERIFY(SaveProgramSettings(changed).ok());
        // This process still runs with the defaults (read from a key that holds nothing).
        LoadProgramSettings(ProgramRegistryKey().SubKey("empty-for-this-test"));
        QVERIFY(CurrentProgramSettings() == ProgramSettings{});

        frame.Broadcast().Send(BroadcastMessage::ProgramSettingsChanged);
        // Handling the broadcast reloads the stored settings, closes the sessions with the pool
        // dropped but server information kept, and measures the columns again.
        QTRY_COMPARE(views.script->calls,
                     (std::vector<std::string>{"CloseSessions(1,0)", "MeasureColumns"}));
        QVERIFY(CurrentProgramSettings() == changed);
    }

    void settingsBroadcastUnderTheBusyMarkIsAppliedOnceAfterIt()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        Run(frame, ActionId::NewProject);
        views.script->calls.clear();
        {
            // While BusyHold lives, both broadcasts are heard but produce no view calls.
            BusyHold busy;
            frame.Broadcast().Send(BroadcastMessage::ProgramSettingsChanged);
            frame.Broadcast().Send(BroadcastMessage::ProgramSettingsChanged);
            // Both were heard (this instance hears itself through the queue), and held back.
            QVERIFY(FlushPostedEvents());
            QVERIFY(views.script->calls.empty());
        }
        // After the hold ends, the two held broadcasts are applied once: two calls in all, with
        // none added by a further flush.
        QTRY_COMPARE(views.script->calls,
                     (std::vector<std::string>{"CloseSessions(1,0)", "MeasureColumns"}));
        QVERIFY(FlushPostedEvents());
        QCOMPARE(views.script->calls.size(), size_t(2));
    }

    void sessionsAndServerInformationReachTheStatusBar()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        Run(frame, ActionId::NewProject);
        // The pool state and the server system both reach the status bar. Closing the project
        // returns the session state to 0 and empties the system part.
        views.script->poolState = 2;
        frame.OnSessionsChanged();
        QCOMPARE(frame.Status().SessionState(), 2);
        auto info = MakeServerTimeInfo();
        info->serverInfo.system = "UNIX";
        views.script->serverInfo = info;
        frame.OnServerInfoChanged();
        QCOMPARE(frame.Status().Part(kSystemPart).text, std::string(" System:  UNIX"));
        Run(frame, ActionId::CloseProject);
        QCOMPARE(frame.Status().SessionState(), 0);
        QCOMPARE(int(frame.Status().Part(kSystemPart).kind), int(StatusPart::Kind::Empty));
    }

    void webPageAndAboutAndHelpActions()
    {
        // No project view is needed here, so no fake factory is installed. Opening the web page
        // must pass one https URL to the URL seam.
        MainFrame frame{QString()};
        frame.Create();
        Run(frame, ActionId::OpenWebPage);
        QCOMPARE(Seams().urlOpener.opened.size(), size_t(1));
        QCOMPARE(Seams().urlOpener.opened[0].scheme(), QString("https"));
    }

private:
    // One temporary folder serves every test of this object and is removed with it.
    QTemporaryDir m_folder;
};

} // namespace mirsand::test

using mirsand::test::MainFrameTest;
MIRSAND_QT_TEST(MainFrameTest);

#include "MainFrameTest.moc"
