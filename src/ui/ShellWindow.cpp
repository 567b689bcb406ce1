#include "ui/ShellWindow.h"

#include <QIcon>
#include <QMenuBar>

namespace mirsand {

ShellWindow::ShellWindow(const QString &projectPath, QWidget *parent)
    : QMainWindow(parent)
    , m_projectPath(projectPath)
{
    setObjectName("mainWindow");
    setWindowIcon(QIcon(":/pictures/mirsand.svg"));
    setWindowTitle("Corvame Mirsand");
    resize(800, 560);
    menuBar()->addMenu("&File")->addAction("E&xit", this, &QWidget::close);
}

} // namespace mirsand
