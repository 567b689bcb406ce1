#include "ui/controls/FocusReturn.h"

#include <QApplication>

namespace mirsand {

FocusReturn::FocusReturn(QWidget *owner)
    : m_window(QApplication::activeWindow())
    , m_focus(QApplication::focusWidget())
{
    if (!m_window && owner) {
        m_window = owner->window();
        m_focus = m_window->focusWidget();
    }
}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible())
        return;
    // The focus first: a window not yet active keeps it as the widget to focus when it is.
    if (m_focus && m_focus->isVisible() && m_focus->window() == m_window)
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
    if (QApplication::activeWindow() != m_window)
        m_window->activateWindow();
}

} // namespace mirsand
