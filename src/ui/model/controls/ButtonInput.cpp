/*
 * Turns a button's input events into flag changes, and tells the widget whether to repaint and
 * whether to post the action. Every handler returns an empty reaction when the event changes no
 * flag, so repeats such as auto-repeated keys or moves within the button cost no repaint. Look
 * reads the same flags to choose the picture.
 */
#include "ui/model/controls/ButtonInput.h"

namespace mirsand {
namespace {

ButtonReaction Repaint(bool post = false)
{
    return ButtonReaction{true, post};
}

// Hot tracking, the same for both buttons.
ButtonReaction TrackHot(bool &hot, bool inside)
{
    // Moves that keep the pointer on the same side change nothing.
    if (inside == hot)
        return {};
    hot = inside;
    return Repaint();
}

} // namespace

ButtonReaction InfoBarButtonInput::MouseMoved(bool inside)
{
    return TrackHot(m_hot, inside);
}

ButtonReaction InfoBarButtonInput::MouseLeft()
{
    return TrackHot(m_hot, false);
}

ButtonReaction InfoBarButtonInput::LeftPressed()
{
    if (m_mousePressed)
        return {};
    m_mousePressed = true;
    return Repaint();
}

ButtonReaction InfoBarButtonInput::LeftReleased()
{
    if (!m_mousePressed)
        return {};
    // Press inside, drag out, release: m_hot is false here, so nothing posts.
    m_mousePressed = false;
    // Space held meanwhile: the key's release decides, and it posts nothing either (below).
    return Repaint(m_hot && !m_keyPressed);
}

ButtonReaction InfoBarButtonInput::SpacePressed()
{
    if (m_keyPressed)
        return {};
    m_keyPressed = true;
    return Repaint();
}

ButtonReaction InfoBarButtonInput::SpaceReleased()
{
    // While Enter is pending, a Space release is ignored, so EnterShown alone ends that press.
    if (!m_keyPressed || m_enterPending)
        return {};
    m_keyPressed = false;
    return Repaint(!m_mousePressed);
}

ButtonReaction InfoBarButtonInput::EnterPressed()
{
    if (m_enterPending)
        return {};
    m_enterPending = true;
    // Setting m_keyPressed as well makes Look show Pressed until EnterShown.
    m_keyPressed = true;
    return Repaint();
}

ButtonReaction InfoBarButtonInput::EnterShown()
{
    if (!m_enterPending)
        return {};
    m_enterPending = false;
    m_keyPressed = false;
    return Repaint(!m_mousePressed);
}

ButtonReaction InfoBarButtonInput::FocusLost()
{
    if (!m_mousePressed && !m_keyPressed)
        return {};
    m_mousePressed = false;
    m_keyPressed = false;
    return Repaint();
}

InfoBarButtonLook InfoBarButtonInput::Look(bool enabled, bool focused) const
{
    if (!enabled)
        return InfoBarButtonLook::Disabled;
    // A held key shows Pressed wherever the pointer is; a held mouse does so only while the
    // pointer is over the button, so dragging out shows Focused or Normal.
    if ((m_hot && m_mousePressed) || m_keyPressed)
        return InfoBarButtonLook::Pressed;
    if (m_hot)
        return InfoBarButtonLook::Hot;
    return focused ? InfoBarButtonLook::Focused : InfoBarButtonLook::Normal;
}

ButtonReaction ImageButtonInput::MouseMoved(bool inside)
{
    return TrackHot(m_hot, inside);
}

ButtonReaction ImageButtonInput::MouseLeft()
{
    return TrackHot(m_hot, false);
}

ButtonReaction ImageButtonInput::LeftPressed()
{
    if (m_pressed)
        return {};
    m_pressed = true;
    return Repaint();
}

ButtonReaction ImageButtonInput::LeftReleased()
{
    if (!m_pressed)
        return {};
    m_pressed = false;
    return Repaint(m_hot);
}

ImageButtonLook ImageButtonInput::Look(bool enabled) const
{
    if (!enabled)
        return ImageButtonLook::Disabled;
    // Held while the pointer is outside looks Normal, the same as not held.
    if (m_hot)
        return m_pressed ? ImageButtonLook::HotPressed : ImageButtonLook::Hot;
    return ImageButtonLook::Normal;
}

} // namespace mirsand
