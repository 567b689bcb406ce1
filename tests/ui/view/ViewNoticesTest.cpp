// How the pool and the server time record reach the main window: queued notices from the
// threads that change them, each carrying a copy of what is shown, in the order pool before
// time, none for a pool that failed to open, none after the view is gone. The view here is
// made by hand with an observer that records what it is told and what it then reads.

#include "support/SiteSupport.h"
#include "support/qt/QtTestSupport.h"

#include "ui/commands/CommandRouting.h"
#include "ui/view/ProjectView.h"

#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <ctime>
#include <thread>

namespace mirsand::test {
namespace {

struct Heard
{
    std::string what{};
    int poolState = 0;
    std::shared_ptr<const ServerTimeInfo> info{};
};

class RecordingObserver final : public ProjectObserver
{
public:
    void OnProjectChanged() override { heard.push_back({"project"}); }
    void OnSelectionChanged() override { heard.push_back({"selection"}); }
    void OnSessionsChanged() override { heard.push_back({"sessions", view->PoolState()}); }
    void OnServerInfoChanged() override { heard.push_back({"info", 0, view->ServerInformation()}); }

    ProjectView *view = nullptr;
    std::vector<Heard> heard;
};

QStringList What(const std::vector<Heard> &heard)
{
    QStringList list;
    for (const Heard &entry : heard)
        list << QString::fromStdString(entry.what);
    return list;
}

struct HandMadeView
{
    explicit HandMadeView(std::shared_ptr<Project> project)
        : view(std::make_unique<ProjectView>(&observer, router, std::move(project)))
    {
        observer.view = view.get();
        window.resize(800, 400);
        view->Create(&window);
        window.show();
        observer.heard.clear();
    }

    // EnsureSessionPool on a worker thread while this thread takes no events; true when it
    // returned (a notice that waited for this thread would never let it). The failure it threw,
    // if any, is kept.
    bool EnsureOnWorker()
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                view->EnsureSessionPool(nullptr);
            } catch (const TaskFTPException &error) {
                failure = error.code;
            }
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool returned = done;
        while (!done) // let a blocked worker go before joining it
            QCoreApplication::processEvents();
        worker.join();
        return returned;
    }

    RecordingObserver observer;
    std::shared_ptr<CommandRouter> router = MakeCommandRouter(MainCommandIds());
    QWidget window;
    std::unique_ptr<ProjectView> view;
    std::optional<uint32_t> failure;
};

} // namespace

class ViewNoticesTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void workerNoticesAreQueuedNeverBlocking()
    {
        PyFtpServer server = PyFtpServer::Start();
        HandMadeView made(MakeServerProject(server, ""));
        QVERIFY(made.EnsureOnWorker());
        QVERIFY(!made.failure);
        // Nothing reached the observer while this thread was away from its events.
        QCOMPARE(What(made.observer.heard), QStringList());
        QTRY_COMPARE(What(made.observer.heard), (QStringList{"sessions", "info"}));
        made.view->CloseSessions(true, true);
    }

    void poolNoticeComesBeforeTimeNoticeEachWithACopy()
    {
        // LIST to the minute with MDTM: the zone is found by the first listing, after the
        // pool's two notices, and the record tells again.
        PyFtpServer server =
            PyFtpServer::Start({.feat = std::vector<std::string>{" MDTM"}, .listTimes = "minute"});
        WriteFileAt(server.Root() + "/probe.txt", "p", std::time(nullptr) - 2 * 86400);
        HandMadeView made(MakeServerProject(server, ""));
        made.view->ReloadServerTree(false);
        QVERIFY(made.view->ServerTree());
        // The pool's notice first, then the record's; the sessions' own changes come between
        // the record's later ones.
        QTRY_VERIFY(What(made.observer.heard).count("info") >= 2);
        const std::vector<Heard> &heard = made.observer.heard;
        QCOMPARE(What(heard).mid(0, 2), (QStringList{"sessions", "info"}));
        QCOMPARE(heard[0].poolState, 1);
        std::vector<std::shared_ptr<const ServerTimeInfo>> copies;
        for (const Heard &entry : heard) {
            if (entry.what == "info")
                copies.push_back(entry.info);
        }
        // Each notice brought its own copy: the first still shows the zone unknown.
        QVERIFY(copies.front() && copies.back());
        QVERIFY(copies.front() != copies.back());
        QVERIFY(!copies.front()->zoneKnown);
        QVERIFY(copies.back()->zoneKnown);
        QVERIFY(copies.back()->zoneAuto);
        QVERIFY(copies.back()->listener == nullptr);
        made.view->CloseSessions(true, true);
        QCOMPARE(made.view->PoolState(), 0);
        QVERIFY(!made.view->ServerInformation());
    }

    void noNoticeWhenThePoolFailsToOpenOrTheTimeCheckFails_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<int>("code");
        QTest::newRow("wrong password") << true << int(kTaskErrorUserNameOrPassword);
        QTest::newRow("zone not detectable") << false << int(kTaskErrorTimeZoneNotDetected);
    }
    void noNoticeWhenThePoolFailsToOpenOrTheTimeCheckFails()
    {
        QFETCH(bool, wrongPassword);
        QFETCH(int, code);
        // LIST only, no MLST facts, no MDTM: an automatic zone cannot be found.
        PyFtpServer server =
            PyFtpServer::Start({.feat = std::vector<std::string>{" SIZE"}, .mdtm = false});
        auto project = MakeServerProject(server, "");
        if (wrongPassword)
            project->settings.password = "wrong";
        HandMadeView made(project);
        QVERIFY(made.EnsureOnWorker());
        QCOMPARE(made.failure, std::optional<uint32_t>(uint32_t(code)));
        // Every notice the worker posted before it ended has been handled.
        QVERIFY(FlushPostedEvents());
        QCOMPARE(What(made.observer.heard), QStringList());
        QVERIFY(!made.view->HasSessionPool());
        QCOMPARE(made.view->PoolState(), 0);
        QVERIFY(!made.view->ServerInformation());
        // The next command tries again from scratch.
        QVERIFY(made.EnsureOnWorker());
        QCOMPARE(made.failure, std::optional<uint32_t>(uint32_t(code)));
        QCOMPARE(CommandsWithVerb(server, "USER").size(), size_t(2));
    }

    void listenersAreDetachedBeforeThePoolIsReleased()
    {
        // The view goes while its pool's notices still wait in the queue: the pool is released
        // without calling anyone, and the waiting notices go with the window.
        PyFtpServer server = PyFtpServer::Start();
        HandMadeView made(MakeServerProject(server, ""));
        QVERIFY(made.EnsureOnWorker());
        made.view.reset();
        QVERIFY(FlushPostedEvents());
        QCOMPARE(What(made.observer.heard), QStringList());
    }

    void theUiThreadNeverReadsThePoolOrTheRecordWhileATaskRuns()
    {
        // A fixed zone on a server whose zone could be found: "use the automatic zone" is
        // offered. The record exists as soon as the worker made it, but the enable table reads
        // only the copy the notice brings, on the UI thread.
        PyFtpServer server = PyFtpServer::Start();
        auto project = MakeServerProject(server, "");
        project->settings.timeZoneDetect = TimeZoneDetection::Fixed;
        project->settings.timeZone = 60;
        HandMadeView made(project);
        QVERIFY(made.EnsureOnWorker());
        made.router->UpdateStates();
        QVERIFY(!made.router->IsEnabled(ActionId::UseAutoTimeZone));
        QTRY_VERIFY(made.view->ServerInformation() != nullptr);
        made.router->UpdateStates();
        QVERIFY(made.router->IsEnabled(ActionId::UseAutoTimeZone));
        made.view->CloseSessions(true, true);
        made.router->UpdateStates();
        QVERIFY(!made.router->IsEnabled(ActionId::UseAutoTimeZone));
    }
};

MIRSAND_QT_TEST(ViewNoticesTest);

} // namespace mirsand::test

#include "ViewNoticesTest.moc"
