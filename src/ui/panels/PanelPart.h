#pragma once

// A panel's content (its tree or its message page), as the panel frame drives it: shown or
// hidden, moved, made active or not, given the focus, offered the keys before the focused
// widget handles them, and scrolled by the mouse wheel.

#include "ui/model/panels/PanelGeometry.h"

#include <QPointer>
#include <QRect>

#include <memory>

class QObject;

namespace mirsand {

class PanelPart
{
public:
    virtual ~PanelPart() = default;
    virtual void Show(bool show) = 0;
    // The rectangle in the frame's coordinates.
    virtual void Move(const QRect &rect) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetFocus() = 0;
    // A key press offered before the focused widget handles it; true when it was consumed.
    virtual bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // A wheel turn in eighths of a degree (one notch: 120), positive away from the user.
    virtual void ScrollByWheel(int delta) = 0;
};

// A rectangle of the panels' layout arithmetic (right and bottom exclusive) as Qt's.
inline QRect ToQRect(const PanelRect &rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The shared pointer of a part that is also a child widget: the parent may destroy the widget
// first (it destroys its children), and the pointer then deletes nothing.
template<typename Widget>
std::shared_ptr<Widget> MakeSharedChild(Widget *widget)
{
    QPointer<QObject> guard(widget);
    return std::shared_ptr<Widget>(widget, [guard](Widget *) {
        if (guard)
            delete guard.data();
    });
}

} // namespace mirsand
