#pragma once

// What the owner-drawn buttons do with the mouse and the keys, without a display: the flags
// that choose the look, and when a click becomes an action. The widgets (ui/controls) feed
// their input events in and repaint or post what comes out.
//
// The rules, shared by both buttons unless said otherwise:
// - hot: the pointer is over the button (moves outside are seen only while the button holds
//   the mouse after a press);
// - a left press arms the button; the release posts the action only when the pointer is over
//   the button then: press, drag out, release does nothing; drag out and back in, release
//   posts;
// - info-bar button only: Space arms it until Space is released, which posts; releasing the
//   mouse while Space is held posts nothing, and releasing Space while the mouse is held
//   posts nothing either; Enter shows the pressed look for a moment and then posts once;
//   losing the focus disarms without posting.

namespace mirsand {

// The looks of an info-bar button, in the order the painter checks them.
enum class InfoBarButtonLook
{
    Disabled,
    Pressed,
    Hot,
    Focused, // not hot, not pressed, but holding the keyboard focus
    Normal,
};

// The four pictures of an image button, in their order in the picture strip.
enum class ImageButtonLook
{
    Normal = 0,
    Disabled = 1,
    Hot = 2,
    HotPressed = 3,
};

struct ButtonReaction
{
    bool repaint = false;
    bool post = false; // post the button's action now
};

class InfoBarButtonInput
{
public:
    ButtonReaction MouseMoved(bool inside);
    ButtonReaction MouseLeft();
    ButtonReaction LeftPressed();
    ButtonReaction LeftReleased();
    ButtonReaction SpacePressed(); // auto-repeat presses change nothing
    ButtonReaction SpaceReleased();
    // Enter: the pressed look at once; EnterShown after a short pause ends it and posts.
    ButtonReaction EnterPressed();
    ButtonReaction EnterShown();
    ButtonReaction FocusLost();

    // The pressed look lasts this long after Enter.
    static constexpr int kEnterPressedMilliseconds = 100;

    InfoBarButtonLook Look(bool enabled, bool focused) const;
    bool Hot() const { return m_hot; }
    bool MousePressed() const { return m_mousePressed; }
    bool KeyPressed() const { return m_keyPressed; }
    bool EnterPending() const { return m_enterPending; }

private:
    bool m_hot = false;
    bool m_mousePressed = false;
    bool m_keyPressed = false;
    bool m_enterPending = false;
};

// The image button never takes the keyboard focus: mouse only.
class ImageButtonInput
{
public:
    ButtonReaction MouseMoved(bool inside);
    ButtonReaction MouseLeft();
    ButtonReaction LeftPressed();
    ButtonReaction LeftReleased();

    ImageButtonLook Look(bool enabled) const;
    bool Hot() const { return m_hot; }
    bool Pressed() const { return m_pressed; }

private:
    bool m_hot = false;
    bool m_pressed = false;
};

} // namespace mirsand
