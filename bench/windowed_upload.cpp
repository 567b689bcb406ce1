// The windowed program's upload against the console's on the same tree: 5 000 small files in
// 200 directories uploaded to an empty folder on vsftpd over 4 connections.
//
// - console: `MirsandCli <project> -update -q`, wall time of the whole process (reads both
//   trees, compares, uploads);
// - window: the real main window opened on the same project file (both trees loaded, timed from
//   the window's creation until both panels are filled), then Upload Changes with the review
//   answered at once (timed from the command until the rows are rebuilt). Its upload job also
//   lists every finished directory again and rebuilds the server tree from those listings.
//
// The server folder is emptied before every run. Prints each run and the ratio of the medians.
//
//   bench_windowed_upload [runs [directories [files-per-directory [connections]]]]
//
// Needs root (vsftpd logs in the system test account) and scripts/setup.sh. Runs offscreen in a
// throwaway home.

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/ServerTreeTestSupport.h"
#include "support/RunProgram.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"
#include "support/TestPaths.h"
#include "support/VsftpdServer.h"
#include "ui/dialogs/upload/UploadChangesWindow.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/model/commands/ActionId.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/view/ProjectView.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mirsand;
using namespace mirsand::test;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Fail(const std::string &what)
{
    std::fprintf(stderr, "bench_windowed_upload: %s\n", what.c_str());
    std::exit(1);
}

void MakeLocalTree(const std::string &root, size_t directories, size_t files)
{
    for (size_t d = 0; d < directories; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "/d%03zu", d);
        const std::string directory = root + name;
        if (mkdir(directory.c_str(), 0755) != 0)
            Fail("mkdir " + directory);
        for (size_t f = 0; f < files; ++f) {
            const std::string path = directory + "/file" + std::to_string(f) + ".html";
            const std::string body = "<p>" + std::to_string(d * files + f) + "</p>\n";
            WriteFileAt(path, body, kBaseTime);
        }
    }
}

// An empty server folder owned by the server's login.
void EmptyServerFolder(const std::string &www)
{
    RemoveTree(www);
    const SystemTestAccount &account = GetSystemTestAccount();
    if (mkdir(www.c_str(), 0755) != 0 || chown(www.c_str(), account.uid, account.gid) != 0)
        Fail("cannot make " + www);
}

size_t CountFiles(const std::string &root)
{
    size_t files = 0;
    for (const auto &[path, content] : ReadTree(root))
        files += content != "<dir>";
    return files;
}

// Processes events until the condition holds; false after the time limit.
bool WaitFor(const std::function<bool()> &condition, int seconds = 600)
{
    const auto start = Clock::now();
    while (!condition()) {
        if (Since(start) > seconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct WindowTimes
{
    double open = 0;
    double upload = 0;
};

WindowTimes RunWindow(const QString &projectPath)
{
    WindowTimes times;
    const auto start = Clock::now();
    MainFrame frame(projectPath);
    frame.Create();
    ProjectView *view = nullptr;
    if (!WaitFor([&] {
            view = dynamic_cast<ProjectView *>(frame.View());
            return view && QApplication::activeModalWidget() == nullptr && !IsProgramBusy() &&
                   view->LocalTree() && view->ServerTree();
        })) {
        Fail("the window did not load the project");
    }
    times.open = Since(start);

    // The review is answered as soon as it shows.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto *review = qobject_cast<UploadChangesWindow *>(QApplication::activeModalWidget())) {
            answer.stop();
            review->UploadButton()->click();
        }
    });
    answer.start();
    const auto upload = Clock::now();
    view->ExecuteAction(ActionNumber(ActionId::UploadChanges));
    times.upload = Since(upload);
    frame.close();
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const size_t directories = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
    const size_t files = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 25;
    const uint32_t connections = argc > 4 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 4;

    TemporaryFolder home("mirsand-bench-home");
    for (const char *folder : {"/config", "/data", "/cache", "/runtime"})
        mkdir((home.Path() + folder).c_str(), 0700);
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.Path() + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home.Path() + "/runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    try {
        VsftpdServer vsftpd = VsftpdServer::Start();
        const std::string www = vsftpd.Root() + "/www";
        LocalSite site;
        MakeLocalTree(site.Root(), directories, files);
        std::shared_ptr<Project> project = MakeServerProject(vsftpd, site.Root(), www);
        project->settings.connectionCount = connections;
        const std::string projectPath = home.Path() + "/site.mirsand";
        SaveProject(*project, projectPath);
        const size_t expected = directories * files;

        std::vector<double> console;
        std::vector<double> window;
        for (int run = 0; run < runs; ++run) {
            EmptyServerFolder(www);
            const auto start = Clock::now();
            const ProgramResult result = RunProgram(kCliPath, {projectPath, "-update", "-q"});
            console.push_back(Since(start));
            if (result.exitCode != 0 || CountFiles(www) != expected)
                Fail("the console run failed: " + result.output + result.errors);

            EmptyServerFolder(www);
            const WindowTimes times = RunWindow(QString::fromStdString(projectPath));
            window.push_back(times.open + times.upload);
            if (CountFiles(www) != expected)
                Fail("the window's upload left the server incomplete");
            std::printf(
                "run %d: MirsandCli -update %6.2f s | window: open %5.2f s + upload %6.2f s "
                "= %6.2f s\n",
                run + 1, console.back(), times.open, times.upload, window.back());
            std::fflush(stdout);
        }
        std::printf("%zu files in %zu directories, %u connections, vsftpd: median MirsandCli "
                    "%.2f s, window %.2f s, window/console %.2f\n",
                    expected, directories, connections, Median(console), Median(window),
                    Median(window) / Median(console));
    } catch (const std::exception &failure) {
        Fail(failure.what());
    }
    return 0;
}
