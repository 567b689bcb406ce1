#pragma once

#include <QString>
#include <QStringList>

namespace mirsand {

// The project path from the program's arguments as QApplication left them (its own options
// taken out): the first argument after the program name, trimmed of white space and not split
// again (the shell has already unquoted it); empty when there is none.
QString ProjectPathFromArguments(const QStringList &arguments);

// What the program reads before its window opens: the program settings, the anonymous login
// (both as MirsandCli reads them) and the recent-projects list. Never writes.
void LoadProgramState();

// Creates and shows the main window for the project path (empty: none), runs the event loop
// until the window closes, and returns the loop's exit code (0 after a normal close). Needs a
// QApplication.
int RunMainWindow(const QString &projectPath);

} // namespace mirsand
