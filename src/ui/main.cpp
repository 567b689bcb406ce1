#include "ui/app/Startup.h"

#include <QApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // A peer that closes a connection must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Mirsand");
    QApplication::setOrganizationName("Corvame");
    mirsand::LoadProgramState();
    return mirsand::RunMainWindow(mirsand::ProjectPathFromArguments(QApplication::arguments()));
}
