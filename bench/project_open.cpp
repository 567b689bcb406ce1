// Opening a project of 50 000 files in 1 000 directories against vsftpd in the windowed program
// (offscreen): from the main window's SetProject (the local load, then the server load, each
// behind its progress dialog, and the comparison rebuilt after each) to both panels showing
// their trees and painted, against `MirsandCli <project> -list` on the same project. A 10 ms
// heartbeat timer on the UI thread records how long the thread went without handling events.
// Targets: the opening within 1.5 times the console's run; no stall of the UI thread over
// 100 ms but the last one, the comparison rebuilt after the server load.
//
//   bench_project_open [rounds]
//
// The two sides hold the same files with the same times (a whole minute an hour ago, which
// vsftpd's LIST shows exactly), so neither program finds a change. Rounds alternate the console
// and the window after one untimed run of each. Needs root and scripts/setup.sh (vsftpd logs in
// the system test account).

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/trees/TreeNodes.h"
#include "support/RunProgram.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"
#include "support/TestPaths.h"
#include "support/VsftpdServer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PanelTreeView.h"
#include "ui/view/ProjectView.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace mirsand;
using namespace mirsand::test;
using Clock = std::chrono::steady_clock;

constexpr int kTopDirectories = 10;
constexpr int kSubdirectoriesEach = 99; // 10 + 10 * 99 = 1 000 directories
constexpr int kFilesPerDirectory = 50;  // 50 000 files
constexpr int kFileSize = 1024;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void Fail(const std::string &what)
{
    throw std::runtime_error(what);
}

// One directory with its files, owned by uid/gid.
void MakeDirectory(const std::string &path, time_t time, uid_t uid, gid_t gid)
{
    if (mkdir(path.c_str(), 0755) != 0 || chown(path.c_str(), uid, gid) != 0)
        Fail("cannot make " + path);
    const std::string content(kFileSize, 'x');
    const timespec times[2] = {{time, 0}, {time, 0}};
    for (int i = 0; i < kFilesPerDirectory; ++i) {
        const std::string file = path + "/f" + std::to_string(i) + ".html";
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        const bool written =
            fd >= 0 &&
            write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
            fchown(fd, uid, gid) == 0 && futimens(fd, times) == 0;
        if (fd >= 0)
            close(fd);
        if (!written)
            Fail("cannot write " + file);
    }
}

void MakeTree(const std::string &root, time_t time, uid_t uid, gid_t gid)
{
    for (int t = 0; t < kTopDirectories; ++t) {
        const std::string top = root + "/d" + std::to_string(t);
        MakeDirectory(top, time, uid, gid);
        for (int s = 0; s < kSubdirectoriesEach; ++s)
            MakeDirectory(top + "/s" + std::to_string(s), time, uid, gid);
    }
}

size_t CountFiles(const ServerDirectoryNode &directory)
{
    size_t files = directory.files.size();
    for (const auto &child : directory.subdirectories)
        files += CountFiles(*child);
    return files;
}

size_t CountFiles(const LocalDirectoryNode &directory)
{
    size_t files = directory.files.size();
    for (const auto &child : directory.subdirectories)
        files += CountFiles(*child);
    return files;
}

// The home, settings and runtime folders of this process, made before anything reads the
// settings store; the offscreen platform.
void PrepareEnvironment(const std::string &home)
{
    setenv("HOME", home.c_str(), 1);
    for (const char *const variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::string path = home + "/" + variable;
        MakeDirectories(path);
        setenv(variable, path.c_str(), 1);
    }
    const std::string runtime = home + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0)
        Fail("cannot make " + runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("MIRSAND_UPDATE_ENDPOINT");
}

double RunConsole(const std::string &projectPath)
{
    const auto start = Clock::now();
    const ProgramResult result =
        RunProgram(kCliPath, {projectPath, "-list"},
                   {"XDG_CONFIG_HOME=" + std::string(std::getenv("XDG_CONFIG_HOME"))});
    const double seconds = Seconds(start, Clock::now());
    if (result.exitCode != 0 || result.output.find("There are no changes") == std::string::npos)
        Fail("MirsandCli -list: exit " + std::to_string(result.exitCode) + "\n" + result.output +
             result.errors);
    return seconds;
}

struct Opening
{
    double seconds = 0;        // SetProject called to both panels painted
    double longestStall = 0;   // the longest gap between heartbeats before SetProject returned
    double longestStallAt = 0; // when that gap began, from the SetProject call
    double finalStall = 0;     // from the last heartbeat before SetProject returned to the paint
    double rebuild = 0;        // RebuildSyncModel once more on the opened project
    std::string phases;        // when the progress dialogs were shown and hidden
    double returnedAt = 0;     // when SetProject returned
};

// Notes when a top-level window other than the main window is shown or hidden: the progress
// dialogs of the two loads.
class DialogWatch : public QObject
{
public:
    DialogWatch(QWidget *mainWindow, Clock::time_point start)
        : m_mainWindow(mainWindow)
        , m_start(start)
    {}

    bool eventFilter(QObject *object, QEvent *event) override
    {
        const auto type = event->type();
        auto *widget = qobject_cast<QWidget *>(object);
        if ((type == QEvent::Show || type == QEvent::Hide) && widget && widget->isWindow() &&
            widget != m_mainWindow) {
            char note[64];
            std::snprintf(note, sizeof note, " %s %.3f", type == QEvent::Show ? "shown" : "hidden",
                          Seconds(m_start, Clock::now()));
            phases += note;
        }
        return false;
    }

    std::string phases;

private:
    QWidget *m_mainWindow;
    Clock::time_point m_start;
};

Opening OpenInWindow(const std::shared_ptr<Project> &project)
{
    MainFrame frame{QString()};
    frame.Create();
    frame.resize(1000, 600);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        Fail("the main window was not shown");

    std::vector<Clock::time_point> beats;
    beats.reserve(100000);
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { beats.push_back(Clock::now()); });
    heartbeat.start();

    const auto start = Clock::now();
    DialogWatch watch(&frame, start);
    qApp->installEventFilter(&watch);
    frame.SetProject(project);
    const auto returned = Clock::now();
    qApp->removeEventFilter(&watch);
    auto *view = dynamic_cast<ProjectView *>(frame.View());
    if (!view)
        Fail("no project view");
    QCoreApplication::processEvents();
    frame.repaint();
    const auto shown = Clock::now();
    heartbeat.stop();

    auto showsTree = [](const DirectoryPanel &panel) { return panel.Content() == panel.Tree(); };
    if (!showsTree(*view->LocalPanel()) || !showsTree(*view->ServerPanel()))
        Fail("a panel does not show its tree");
    const size_t localFiles = view->LocalTree() ? CountFiles(*view->LocalTree()) : 0;
    const size_t serverFiles = view->ServerTree() ? CountFiles(*view->ServerTree()) : 0;
    const size_t expected =
        static_cast<size_t>(kTopDirectories) * (1 + kSubdirectoriesEach) * kFilesPerDirectory;
    if (localFiles != expected || serverFiles != expected)
        Fail("loaded " + std::to_string(localFiles) + " local and " + std::to_string(serverFiles) +
             " server files");

    Opening opening;
    opening.seconds = Seconds(start, shown);
    Clock::time_point previous = start;
    for (const Clock::time_point beat : beats) {
        if (beat > returned)
            break;
        if (Seconds(previous, beat) > opening.longestStall) {
            opening.longestStall = Seconds(previous, beat);
            opening.longestStallAt = Seconds(start, previous);
        }
        previous = beat;
    }
    opening.finalStall = Seconds(previous, shown);
    opening.phases = watch.phases;
    opening.returnedAt = Seconds(start, returned);
    // What the final stall holds: the same rebuild again, with the rows merged into the shown
    // ones.
    const auto rebuildStart = Clock::now();
    view->RebuildSyncModel();
    opening.rebuild = Seconds(rebuildStart, Clock::now());
    return opening;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double LoadAverage()
{
    double load = -1;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        TemporaryFolder home("mirsand-bench-open-home");
        PrepareEnvironment(home.Path());
        QApplication application(argc, argv);

        VsftpdServer vsftpd = VsftpdServer::Start();
        const SystemTestAccount &account = GetSystemTestAccount();
        const time_t edited = (std::time(nullptr) - 3600) / 60 * 60;
        TemporaryFolder site("mirsand-bench-open-site");
        MakeTree(site.Path(), edited, 0, 0);
        MakeTree(vsftpd.Root(), edited, account.uid, account.gid);
        // vsftpd's test login is not chrooted: the server root is the folder's own path.
        auto makeProject = [&] { return MakeServerProject(vsftpd, site.Path(), vsftpd.Root()); };
        const std::string projectPath = home.Path() + "/site.mirsand";
        SaveProject(*makeProject(), projectPath);

        std::printf("%d directories, %d files, %u connections; load average %.2f at the start\n",
                    kTopDirectories * (1 + kSubdirectoriesEach),
                    kTopDirectories * (1 + kSubdirectoriesEach) * kFilesPerDirectory,
                    makeProject()->settings.connectionCount, LoadAverage());
        RunConsole(projectPath); // untimed: the disk cache, the server's first logins
        OpenInWindow(makeProject());

        std::vector<double> console, window, stalls, finals, rebuilds;
        std::printf("%5s %8s %10s %10s %6s %22s %12s %10s\n", "round", "load", "console", "window",
                    "ratio", "longest stall (at)", "final stall", "rebuild");
        for (int round = 1; round <= rounds; ++round) {
            const double load = LoadAverage();
            const double consoleSeconds = RunConsole(projectPath);
            const Opening opening = OpenInWindow(makeProject());
            console.push_back(consoleSeconds);
            window.push_back(opening.seconds);
            stalls.push_back(opening.longestStall);
            finals.push_back(opening.finalStall);
            rebuilds.push_back(opening.rebuild);
            std::printf("%5d %8.2f %8.3f s %8.3f s %6.2f %8.1f ms (%6.3f s) %9.1f ms %7.1f ms\n",
                        round, load, consoleSeconds, opening.seconds,
                        opening.seconds / consoleSeconds, opening.longestStall * 1000,
                        opening.longestStallAt, opening.finalStall * 1000, opening.rebuild * 1000);
            std::printf("      progress dialogs:%s; returned %.3f s\n", opening.phases.c_str(),
                        opening.returnedAt);
            std::fflush(stdout);
        }
        std::printf("median %15.3f s %8.3f s %6.2f %8.1f ms %10s %9.1f ms %7.1f ms\n",
                    Median(console), Median(window), Median(window) / Median(console),
                    Median(stalls) * 1000, "", Median(finals) * 1000, Median(rebuilds) * 1000);
        std::printf("longest stall of all rounds (the final rebuild left out): %.1f ms\n",
                    *std::max_element(stalls.begin(), stalls.end()) * 1000);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "bench_project_open: %s\n", failure.what());
        return 1;
    }
    return 0;
}
