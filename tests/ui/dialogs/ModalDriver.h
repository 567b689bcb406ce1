#pragma once

// Drives the modal dialogs of the project dialogs' tests: the action runs once on the next
// modal dialog that is shown (other than the one given), from the nested event loop that
// shows it. A dialog the action leaves open is cancelled, so a failed check never hangs the
// test.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace mirsand::test {

inline void OnNextModal(std::function<void(QDialog *)> action, QWidget *besides = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action, besides] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == besides || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

} // namespace mirsand::test
