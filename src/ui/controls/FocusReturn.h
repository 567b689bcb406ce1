#pragma once

// Gives the keyboard focus back where it was once a modal dialog or task window has closed.
// When such a window goes, no window is left active on a desktop without a window manager (and
// on the test platform): the keys (F9, the panel keys) would reach nothing until the user
// clicked into the main window. Made before the window opens; when it goes, it activates the
// window that was active and gives the focus back to the widget that had it, while they still
// show. When nothing is active at the start (one modal window has just closed and the next
// opens at once), the owner's window and the widget it last focused are taken instead.

#include <QPointer>
#include <QWidget>

namespace mirsand {

class FocusReturn
{
public:
    explicit FocusReturn(QWidget *owner = nullptr);
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace mirsand
