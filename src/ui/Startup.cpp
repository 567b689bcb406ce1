#include "ui/Startup.h"

#include "ui/ShellWindow.h"

#include <QApplication>

namespace mirsand {

QString ProjectPathFromArguments(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1).trimmed() : QString();
}

int RunMainWindow(const QString &projectPath)
{
    ShellWindow window(projectPath);
    window.show();
    return QApplication::exec();
}

} // namespace mirsand
