// Start-up of the windowed program: from starting a process to its main window shown (the
// settings and recent list read, menus, toolbar and placement built, the window exposed), on
// the offscreen platform in a throwaway home. Each iteration starts this program again in its
// child role, so the process start, Qt's own start and the font cache's use are all counted;
// the first run warms the font cache and is left out. Target: under 0.5 s.

#include "ui/app/Startup.h"
#include "ui/mainwindow/MainFrame.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kChildRole = "--show-window-and-quit";

int ShowWindowAndQuit(int argc, char **argv)
{
    QApplication application(argc, argv);
    mirsand::LoadProgramState();
    mirsand::MainFrame window{QString()};
    window.Create();
    return QTest::qWaitForWindowExposed(&window) ? 0 : 1;
}

std::string g_self;

void StartToWindowShown(benchmark::State &state)
{
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execl(g_self.c_str(), g_self.c_str(), kChildRole, static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the window did not show");
            break;
        }
    }
}
BENCHMARK(StartToWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildRole) == 0) {
        return ShowWindowAndQuit(argc, argv);
    }
    char home[] = "/tmp/mirsand-bench-XXXXXX";
    if (!mkdtemp(home)) {
        return 2;
    }
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_self = "/proc/self/exe";
    char path[4096] = {};
    if (const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1); length > 0) {
        g_self.assign(path, size_t(length));
    }
    // Warm the font cache once, untimed.
    if (const pid_t child = fork(); child == 0) {
        execl(g_self.c_str(), g_self.c_str(), kChildRole, static_cast<char *>(nullptr));
        _exit(127);
    } else {
        int status = 0;
        waitpid(child, &status, 0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
