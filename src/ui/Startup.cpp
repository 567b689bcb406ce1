/*
 * Takes the project path from the first argument after the program name, loads the startup
 * settings and recent list, then runs the main window until the event loop ends.
 */
#include "ui/Startup.h"

#include "ui/ShellWindow.h"
#include "ui/model/RecentProjects.h"

#include "engine/settings/StartupSettings.h"

#include <QApplication>

namespace mirsand {

QString ProjectPathFromArguments(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1).trimmed() : QString();
}

void LoadProgramState()
{
    LoadStartupSettings();
    ProcessRecentProjects().Load();
}

int RunMainWindow(const QString &projectPath)
{
    ShellWindow window(projectPath);
    window.Create();
    return QApplication::exec();
}

} // namespace mirsand
