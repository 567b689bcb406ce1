#pragma once

// What the dialog tests share: finding the top-level window of a class (and, through the
// shared Qt test support, acting from inside a modal loop once a condition holds).

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QWidget>

#include <functional>
#include <memory>

namespace mirsand::test {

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
