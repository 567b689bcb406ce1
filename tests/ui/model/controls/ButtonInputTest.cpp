/*
 * Drives the button input models through scripted sequences of pointer, key and focus inputs and
 * checks how many clicks each sequence posts and which look the button ends in. Feed turns each
 * value of the local Input enum into one call on an InfoBarButtonInput, counts the reactions that
 * post, and requires every posting reaction to ask for a repaint as well. The info-bar cases mix
 * mouse, Enter, Space and focus loss, often with one source held while another finishes. The
 * image-button cases use only mouse inputs, through their own switch. Each case builds a new
 * button, so no state carries from one case to the next.
 */
#include "ui/model/controls/ButtonInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirsand;

namespace {

// The script alphabet of the sequences. Each value maps to exactly one button call, so a new value
// needs a case in Feed and, if it is a mouse input, in the image-button loop too, whose default
// branch fails the test.
enum Input
{
    In,        // the pointer moves over the button
    Out,       // the pointer moves outside (seen while the mouse is held)
    Leave,     // the pointer left the window
    Down,      // left button pressed
    Up,        // left button released
    Space,     // Space pressed (again: auto-repeat)
    SpaceUp,   // Space released
    Enter,     // Enter pressed
    EnterDone, // the pressed look of Enter has been shown
    FocusOut,  // the keyboard focus went elsewhere
};

// Plays the inputs in order on one button and returns the number of reactions whose post flag was
// set. It keeps the button's state between inputs, so a sequence such as {In, Down, Up} is a
// single click.
int Feed(InfoBarButtonInput &button, const std::vector<Input> &inputs)
{
    int posts = 0;
    for (Input input : inputs) {
        ButtonReaction r;
        switch (input) {
        case In:
            r = button.MouseMoved(true);
            break;
        case Out:
            r = button.MouseMoved(false);
            break;
        case Leave:
            r = button.MouseLeft();
            break;
        case Down:
            r = button.LeftPressed();
            break;
        case Up:
            r = button.LeftReleased();
            break;
        case Space:
            r = button.SpacePressed();
            break;
        case SpaceUp:
            r = button.SpaceReleased();
            break;
        case Enter:
            r = button.EnterPressed();
            break;
        case EnterDone:
            r = button.EnterShown();
            break;
        case FocusOut:
            r = button.FocusLost();
            break;
        }
        posts += r.post ? 1 : 0;
        // A click that does not also ask for a repaint would leave a stale look on screen, so
        // every post must come with repaint set.
        if (r.post) {
            EXPECT_TRUE(r.repaint);
        }
    }
    return posts;
}

TEST(ButtonInputTest, InfoBarButtonSequences)
{
    struct Case
    {
        const char *what;
        std::vector<Input> inputs;
        int posts;
        // Read with Look(true, true), enabled and focused, so a sequence that ends with nothing
        // hot or pressed expects Focused rather than Normal.
        InfoBarButtonLook look; // afterwards, enabled and focused
    };
    using L = InfoBarButtonLook;
    // The cases that start with "..." repeat the case above them and add one input. For example,
    // {In, Down, Enter, EnterDone} posts 0 and stays Pressed, and adding Up turns that into one
    // post with the Hot look.
    const std::vector<Case> cases = {
        {"click", {In, Down, Up}, 1, L::Hot},
        {"pressed and held", {In, Down}, 0, L::Pressed},
        {"drag out and release", {In, Down, Out, Up}, 0, L::Focused},
        {"held outside shows no pressed look", {In, Down, Out}, 0, L::Focused},
        {"drag out and back, release", {In, Down, Out, In, Up}, 1, L::Hot},
        {"pointer left the window, release", {In, Down, Leave, Up}, 0, L::Focused},
        {"release without a press", {In, Up}, 0, L::Hot},
        {"second press while held", {In, Down, Down, Up}, 1, L::Hot},
        {"Enter shows the pressed look", {Enter}, 0, L::Pressed},
        {"Enter posts once after the look", {Enter, EnterDone}, 1, L::Focused},
        {"Enter again while shown", {Enter, Enter, EnterDone, EnterDone}, 1, L::Focused},
        {"Enter while the mouse is held", {In, Down, Enter, EnterDone}, 0, L::Pressed},
        {"... and the mouse release still clicks", {In, Down, Enter, EnterDone, Up}, 1, L::Hot},
        {"Enter, then the focus goes", {Enter, FocusOut, EnterDone}, 1, L::Focused},
        {"Space held", {Space, Space, Space}, 0, L::Pressed},
        {"Space released posts once", {Space, Space, SpaceUp}, 1, L::Focused},
        {"Space released twice", {Space, SpaceUp, SpaceUp}, 1, L::Focused},
        {"Space released with the mouse held", {In, Down, Space, SpaceUp}, 0, L::Pressed},
        {"... the mouse release then clicks", {In, Down, Space, SpaceUp, Up}, 1, L::Hot},
        {"mouse released with Space held", {In, Space, Down, Up}, 0, L::Pressed},
        {"... Space then posts", {In, Space, Down, Up, SpaceUp}, 1, L::Hot},
        {"focus lost while Space is held", {Space, FocusOut, SpaceUp}, 0, L::Focused},
        {"focus lost while the mouse is held", {In, Down, FocusOut, Up}, 0, L::Hot},
        {"Space during Enter", {Enter, Space, SpaceUp, EnterDone}, 1, L::Focused},
    };
    for (const Case &c : cases) {
        InfoBarButtonInput button;
        EXPECT_EQ(Feed(button, c.inputs), c.posts) << c.what;
        // Both looks are cast to int so that a mismatch prints as a number.
        EXPECT_EQ(static_cast<int>(button.Look(true, true)), static_cast<int>(c.look)) << c.what;
    }
}

// The look depends on the enabled and focused arguments as well as on the input state: with no
// input, the flags alone choose Normal, Focused or Disabled. Hover and press then show as Hot and
// Pressed.
TEST(ButtonInputTest, InfoBarButtonLooks)
{
    using L = InfoBarButtonLook;
    InfoBarButtonInput button;
    EXPECT_EQ(button.Look(true, false), L::Normal);
    EXPECT_EQ(button.Look(true, true), L::Focused);
    EXPECT_EQ(button.Look(false, true), L::Disabled);
    Feed(button, {In});
    EXPECT_EQ(button.Look(true, false), L::Hot);
    Feed(button, {Down});
    EXPECT_EQ(button.Look(true, false), L::Pressed);
    EXPECT_EQ(button.Look(false, false), L::Disabled); // disabled wins over every other look
}

// Only changes ask for a repaint.
TEST(ButtonInputTest, RepaintOnlyOnChange)
{
    // Each call returns a reaction for that one input, and repaint is set only when the state
    // changed. A second move inside, a second leave, a focus loss or a Space release with nothing
    // to undo, and a repeated Space press all leave the look as it was.
    InfoBarButtonInput button;
    EXPECT_TRUE(button.MouseMoved(true).repaint);
    EXPECT_FALSE(button.MouseMoved(true).repaint);
    EXPECT_TRUE(button.MouseLeft().repaint);
    EXPECT_FALSE(button.MouseLeft().repaint);
    EXPECT_FALSE(button.FocusLost().repaint);
    EXPECT_FALSE(button.SpaceReleased().repaint);
    EXPECT_TRUE(button.SpacePressed().repaint);
    EXPECT_FALSE(button.SpacePressed().repaint); // auto-repeat
}

// The image button has no focused look and Look takes only the enabled flag. A press held while
// dragged outside therefore shows Normal, where the info-bar button shows Focused. A press held
// under the pointer shows HotPressed.
TEST(ButtonInputTest, ImageButtonSequences)
{
    struct Case
    {
        const char *what;
        std::vector<Input> inputs; // mouse inputs only
        int posts;
        ImageButtonLook look; // afterwards, enabled
    };
    using L = ImageButtonLook;
    const std::vector<Case> cases = {
        {"resting", {}, 0, L::Normal},
        {"hot", {In}, 0, L::Hot},
        {"click", {In, Down, Up}, 1, L::Hot},
        {"pressed and held", {In, Down}, 0, L::HotPressed},
        {"drag out and release", {In, Down, Out, Up}, 0, L::Normal},
        {"held outside", {In, Down, Out}, 0, L::Normal},
        {"drag out and back, release", {In, Down, Out, In, Up}, 1, L::Hot},
        {"pointer left the window, release", {In, Down, Leave, Up}, 0, L::Normal},
        {"release without a press", {In, Up}, 0, L::Hot},
    };
    for (const Case &c : cases) {
        ImageButtonInput button;
        int posts = 0;
        for (Input input : c.inputs) {
            ButtonReaction r;
            switch (input) {
            case In:
                r = button.MouseMoved(true);
                break;
            case Out:
                r = button.MouseMoved(false);
                break;
            case Leave:
                r = button.MouseLeft();
                break;
            case Down:
                r = button.LeftPressed();
                break;
            case Up:
                r = button.LeftReleased();
                break;
            default:
                // FAIL() returns from the whole test, so one non-mouse input in any case stops
                // every case after it.
                FAIL() << "not a mouse input";
            }
            posts += r.post ? 1 : 0;
        }
        EXPECT_EQ(posts, c.posts) << c.what;
        EXPECT_EQ(static_cast<int>(button.Look(true)), static_cast<int>(c.look)) << c.what;
        // A disabled image button shows Disabled whatever the sequence left behind.
        EXPECT_EQ(button.Look(false), L::Disabled) << c.what;
    }
}

} // namespace
