#pragma once

// What the dialog tests share: acting from inside a modal loop once a condition holds, and
// finding the top-level window of a class.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mirsand::test {

// Runs action on the UI thread (inside whatever modal loop runs then) as soon as condition
// holds, looking every 10 ms.
inline void WhenTrue(std::function<bool()> condition, std::function<void()> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action] {
        if (!condition())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// The visible top-level widget of the object name, or nullptr.
inline QWidget *VisibleWindow(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace mirsand::test
