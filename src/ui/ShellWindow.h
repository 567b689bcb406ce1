#pragma once

// The main window until the project frame takes its place: menu bar, toolbar and the
// program-level commands.

#include <QMainWindow>
#include <QString>

namespace mirsand {

class ShellWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ShellWindow(const QString &projectPath, QWidget *parent = nullptr);

    const QString &ProjectPath() const { return m_projectPath; }

private:
    QString m_projectPath;
};

} // namespace mirsand
