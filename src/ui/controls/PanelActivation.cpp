/*
 * Makes the event that asks a pressed control's parent to activate its panel, and delivers it
 * synchronously, so the parent has handled it before the press goes on.
 */
#include "ui/controls/PanelActivation.h"

#include <QCoreApplication>
#include <QWidget>

namespace mirsand {

PanelActivationEvent::PanelActivationEvent(QWidget *source)
    : QEvent(EventType())
    , m_source(source)
{}

QEvent::Type PanelActivationEvent::EventType()
{
    // The function-local static registers the type on the first call only, so every event and
    // every parent's check against EventType() share one number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void RequestPanelActivation(QWidget *control)
{
    if (QWidget *parent = control->parentWidget()) {
        PanelActivationEvent event(control);
        QCoreApplication::sendEvent(parent, &event);
    }
}

} // namespace mirsand
