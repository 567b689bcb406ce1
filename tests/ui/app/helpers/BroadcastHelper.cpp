// A stand-in for another running instance, for the broadcast tests: it listens like Mirsand
// does and prints one line per message it hears ("recent: <list, sorted, joined by |>" after
// reloading the recent projects, or "settings"); a line "add <path>" on its standard input adds
// a recent project, which saves and tells every instance. It prints "ready <socket>" first.

#include "ui/app/InstanceBroadcast.h"
#include "ui/model/app/RecentProjects.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void PrintLine(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    mirsand::InstanceBroadcast broadcast;
    mirsand::RecentProjects &recent = mirsand::ProcessRecentProjects();
    recent.SetSavedCallback([&broadcast](bool stored) {
        if (stored) {
            broadcast.Send(mirsand::BroadcastMessage::RecentProjectsChanged);
        }
    });
    QObject::connect(&broadcast, &mirsand::InstanceBroadcast::RecentProjectsChanged, [&recent] {
        recent.Load();
        std::string joined;
        for (const std::string &path : recent.MenuList()) {
            joined += (joined.empty() ? "" : "|") + path;
        }
        PrintLine("recent: " + joined);
    });
    QObject::connect(&broadcast, &mirsand::InstanceBroadcast::ProgramSettingsChanged,
                     [] { PrintLine("settings"); });

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit(); // the test closed our input
            return;
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("add ", 0) == 0) {
                recent.Add(line.substr(4));
            }
        }
    });
    PrintLine("ready " + broadcast.SocketPath().toStdString());
    const int status = QCoreApplication::exec();
    recent.SetSavedCallback(nullptr);
    return status;
}
