#pragma once

// A control pressed with any mouse button first tells its parent, so that the panel holding
// it becomes the active one before the press does anything else. The parent receives a
// PanelActivationEvent (sent, not posted: handled before the press goes on); a parent that
// does not care ignores it.

#include <QEvent>

class QWidget;

namespace mirsand {

class PanelActivationEvent : public QEvent
{
public:
    explicit PanelActivationEvent(QWidget *source);

    static QEvent::Type EventType();
    QWidget *Source() const { return m_source; }

private:
    QWidget *m_source; // not owned: the control that was pressed
};

// Sends the event to the control's parent widget, if it has one.
void RequestPanelActivation(QWidget *control);

} // namespace mirsand
