#pragma once

// What the tests of the upload and item commands share: a real server with a folder "www" as
// the project's server root, a local site and the project file joining them; the main window
// started by the program's start-up function on that file, with the test's body run once both
// trees are loaded; and actions on the modal windows the commands open.

#include "support/PyFtpServer.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"
#include "support/TestCertificateAuthority.h"
#include "support/VsftpdServer.h"
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "ui/app/Startup.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/view/ProjectView.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace mirsand::test {

enum class ServerChoice
{
    Pyftpdlib,
    VsftpdExplicitTls,
};

inline const char *ServerChoiceName(ServerChoice choice)
{
    return choice == ServerChoice::Pyftpdlib ? "pyftpdlib" : "vsftpd, explicit TLS";
}

// A server of the choice whose folder "www" is the project's server root, a local site and the
// project file (written by Save, after the test has set the project up).
class ItemSite
{
public:
    explicit ItemSite(ServerChoice choice, const PyFtpOptions &options = {})
        : choice_(choice)
        , projectFolder_("mirsand-items")
    {
        if (choice == ServerChoice::Pyftpdlib) {
            server = std::make_unique<PyFtpServer>(PyFtpServer::Start(options));
            remoteRoot = "/www";
        } else {
            TrustTestCertificateAuthority();
            server = std::make_unique<VsftpdServer>(
                VsftpdServer::Start({.tls = TlsMode::Explicit, .forceTls = true}));
            // vsftpd logs in without a chroot: its paths are the disk's.
            remoteRoot = server->Root() + "/www";
        }
        www = server->Root() + "/www";
        MakeDirectories(www);
        project = MakeServerProject(*server, local.Root(), remoteRoot);
        if (choice == ServerChoice::VsftpdExplicitTls)
            project->settings.encryption = Encryption::Explicit;
    }

    // A file in the server's folder, before the window opens.
    void ServerWrite(const std::string &relative, const std::string &content,
                     int64_t unixSeconds = kBaseTime)
    {
        WriteFileAt(www + "/" + relative, content, unixSeconds);
    }

    // Writes the project file; the server's files then belong to its login.
    QString Save()
    {
        if (choice_ == ServerChoice::VsftpdExplicitTls)
            ChownLike(www, server->Root());
        const std::string path = projectFolder_.Path() + "/site.mirsand";
        SaveProject(*project, path);
        return QString::fromStdString(path);
    }

    TreeSnapshot ServerTree() const { return ReadTree(www); }
    TreeSnapshot LocalTree() const { return ReadTree(local.Root()); }
    size_t Count(const std::string &verb) const { return CommandsWithVerb(*server, verb).size(); }

    std::unique_ptr<FtpServerFixture> server;
    std::string www;
    std::string remoteRoot;
    LocalSite local;
    std::shared_ptr<Project> project;

private:
    ServerChoice choice_;
    TemporaryFolder projectFolder_;
};

// Acts on the modal windows of a command as they come up: each rule runs once, from inside the
// modal loop, when its condition holds. Rules left over at the end of a test are dropped.
class ModalScript
{
public:
    ModalScript()
        : context_(std::make_unique<QObject>())
    {}

    void When(std::function<bool()> condition, std::function<void()> action)
    {
        WhenTrue(std::move(condition), std::move(action), context_.get());
    }

    // Runs the action on the next modal dialog of the class (its metaObject's name); cancels
    // the dialog when the action left it open.
    void OnDialog(const char *className, std::function<void(QDialog &)> action)
    {
        const QString wanted = className;
        When(
            [wanted] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && wanted == dialog->metaObject()->className();
            },
            [action] {
                QPointer<QDialog> dialog =
                    qobject_cast<QDialog *>(QApplication::activeModalWidget());
                action(*dialog);
                // A dialog that refused what the action gave it is not left open.
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
    }

    void Clear() { context_ = std::make_unique<QObject>(); }

private:
    std::unique_ptr<QObject> context_;
};

// Pictures every box a command shows, drawn as the program's own boxes draw it, as
// <prefix>-<n>.png (only when screenshots are asked for).
inline void PictureBoxes(QWidget *owner, const QString &prefix)
{
    auto count = std::make_shared<int>(0);
    Seams().messageBoxes.whileShown = [owner, prefix, count](const ShownMessageBox &shown) {
        if (qEnvironmentVariableIsEmpty(kScreenshotsVariable))
            return;
        const QMessageBox::Icon icon =
            shown.icon == MessageIcon::None          ? QMessageBox::NoIcon
            : shown.icon == MessageIcon::Information ? QMessageBox::Information
            : shown.icon == MessageIcon::Warning     ? QMessageBox::Warning
            : shown.icon == MessageIcon::Question    ? QMessageBox::Question
                                                     : QMessageBox::Critical;
        const QMessageBox::StandardButtons buttons = shown.buttons == MessageButtons::OkCancel
                                                         ? QMessageBox::Ok | QMessageBox::Cancel
                                                         : QMessageBox::Ok;
        QMessageBox box(icon, shown.caption, shown.text, buttons, owner);
        box.setTextFormat(Qt::PlainText);
        SetMessageBoxDetail(box, shown.detail);
        box.show();
        SaveGrab(&box, prefix + "-" + QString::number(++*count));
    };
}

// Nothing modal is open and no task runs: a command has ended.
inline bool Idle()
{
    return QApplication::activeModalWidget() == nullptr && !IsProgramBusy();
}

// Starts the main window on the project file through the program's start-up function and runs
// the body once both trees are loaded; then closes the window. False when the body never ran or
// the window's loop did not end normally.
inline bool RunInMainWindow(const QString &projectPath,
                            const std::function<void(MainFrame &, ProjectView &)> &body)
{
    bool ran = false;
    QObject context;
    auto *poll = new QTimer(&context);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &context, [&] {
        MainFrame *frame = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<MainFrame *>(widget); window && window->isVisible())
                frame = window;
        }
        auto *view = frame ? dynamic_cast<ProjectView *>(frame->View()) : nullptr;
        if (!view || !Idle() || !view->LocalTree() || !view->ServerTree())
            return;
        poll->stop();
        ran = true;
        body(*frame, *view);
        QPointer<MainFrame> closing = frame;
        frame->close();
        if (closing && closing->isVisible())
            QApplication::exit(2);
    });
    poll->start();
    // A body that hangs ends the loop instead of the test program.
    QTimer::singleShot(240000, &context, [] { QApplication::exit(3); });
    const int code = RunMainWindow(projectPath);
    return ran && code == 0;
}

// The index of the visible row with that local (else server) name; -1 when none.
inline int RowNamed(const ProjectView &view, const std::string &name)
{
    const TreeRowModel &model = *view.RowModel();
    for (int i = 0; i < model.RowCount(); ++i) {
        const ModelNode &node = *model.RowAt(i)->GetNode();
        if ((node.localName.empty() ? node.serverName : node.localName) == name)
            return i;
    }
    return -1;
}

// Nodes below the comparison root with an action: the pending marks.
inline int PendingActions(const ProjectView &view)
{
    int count = 0;
    std::function<void(const DirectoryModelNode &)> walk = [&](const DirectoryModelNode &node) {
        for (const auto &directory : node.subdirectories) {
            count += directory->action != ModelAction::None;
            walk(*directory);
        }
        for (const auto &file : node.files)
            count += file->action != ModelAction::None;
    };
    if (view.SyncRoot())
        walk(*view.SyncRoot());
    return count;
}

} // namespace mirsand::test

Q_DECLARE_METATYPE(mirsand::test::ServerChoice)
