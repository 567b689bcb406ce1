#include "ui/app/Startup.h"

#include "ui/mainwindow/MainFrame.h"
#include "ui/model/app/RecentProjects.h"

#include "engine/settings/StartupSettings.h"

#include <QApplication>

#include <cstdio>

namespace mirsand {

QString ProjectPathFromArguments(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1).trimmed() : QString();
}

void LoadProgramState()
{
    // A damaged settings file is used as far as it could be read and never overwritten; the
    // recent list and placements then live in memory only.
    if (const SettingsStatus status = LoadStartupSettings(); !status)
        std::fprintf(stderr, "%s\n", status.message.c_str());
    ProcessRecentProjects().Load();
}

int RunMainWindow(const QString &projectPath)
{
    MainFrame window(projectPath);
    window.Create();
    return QApplication::exec();
}

} // namespace mirsand
