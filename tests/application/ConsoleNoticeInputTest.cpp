/*
 * Checks which input events a console notice takes for itself and which it passes on. Each
 * sequence goes through Taken, which writes the outcome as a short string to compare with the
 * expected one. An open notice takes everything but mouse moves; the press that closes it begins a
 * hold, which keeps taking what belongs to that press until its release or until another press.
 */
#include "Kavo/application/ConsoleNoticeInput.h"
#include "Kavo/application/InputEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kavo::ConsoleNoticeInput;
using Kavo::InputEvent;
using Kavo::InputEventType;
using Kavo::KeyCode;
using Kavo::MouseButton;

namespace
{

InputEvent Mouse(InputEventType::Type type, MouseButton::Type button = MouseButton::Left)
{
    return InputEvent(type, 0, button, Kavo::Vector(10, 10), type == InputEventType::MouseWheel ? 1 : 0);
}

InputEvent Keyboard(InputEventType::Type type, KeyCode::Type key = KeyCode::A)
{
    return InputEvent(type, key, type == InputEventType::Character ? L'a' : 0);
}

// What the notice took of the events, one letter each: "t" taken, "-" passed on; "|" after the
// event that closed it.
std::string Taken(ConsoleNoticeInput& notice, const std::vector<InputEvent>& events)
{
    std::string taken;
    for (const InputEvent& event : events)
    {
        // Read before Take, because Take itself may close the notice; the mark is added only on
        // the change from open to closed.
        const bool wasOpen = notice.IsOpen();
        taken += notice.Take(event) ? "t" : "-";
        if (wasOpen && !notice.IsOpen())
            taken += "|";
    }
    return taken;
}

const InputEvent MouseDown = Mouse(InputEventType::MouseDown);
const InputEvent MouseUp = Mouse(InputEventType::MouseUp);
const InputEvent RightDown = Mouse(InputEventType::MouseDown, MouseButton::Right);
const InputEvent RightUp = Mouse(InputEventType::MouseUp, MouseButton::Right);
const InputEvent Move = Mouse(InputEventType::MouseMove, MouseButton::None);
const InputEvent Wheel = Mouse(InputEventType::MouseWheel, MouseButton::None);
const InputEvent KeyDown = Keyboard(InputEventType::KeyDown);
const InputEvent KeyUp = Keyboard(InputEventType::KeyUp);
const InputEvent Character = Keyboard(InputEventType::Character);
const InputEvent OtherKeyDown = Keyboard(InputEventType::KeyDown, KeyCode::B);
const InputEvent OtherKeyUp = Keyboard(InputEventType::KeyUp, KeyCode::B);

// The first press closes the notice; nothing of that press reaches the screen beneath, and
// everything after it does, even when the window lost its release.
TEST(ConsoleNoticeInputTest, ThePressThatClosesTheNoticeIsTakenWithAllThatBelongsToIt)
{
    // In "click" the move passes, the press is taken and closes the notice, the move during the
    // hold passes, and the release is taken; the second click passes whole. In "lost key release"
    // the mouse press ends the key's hold, so the later character and key release pass. In
    // "another key's release" the foreign release passes without ending the hold, so the character
    // and the key's own release are still taken.
    const struct
    {
        const char* name;
        std::vector<InputEvent> events;
        std::string taken;
    } cases[] = {
        {"click", {Move, MouseDown, Move, MouseUp, MouseDown, MouseUp}, "-t|-t--"},
        {"key with repeats", {KeyDown, Character, KeyDown, Character, KeyUp, KeyDown, Character}, "t|tttt--"},
        {"wheel and stray events close nothing", {Wheel, MouseUp, KeyUp, Character, Move, RightDown, RightUp, MouseUp},
         "tttt-t|t-"},
        {"lost key release", {KeyDown, Character, MouseDown, Character, KeyUp}, "t|t---"},
        {"lost mouse release", {MouseDown, Move, OtherKeyDown, Character, OtherKeyUp, MouseUp}, "t|-----"},
        {"another key's release", {KeyDown, OtherKeyUp, Character, KeyUp}, "t|-tt"},
    };
    for (const auto& c : cases)
    {
        // A new notice for each case, so a hold left unfinished cannot reach the next one.
        ConsoleNoticeInput notice;
        notice.Open();
        EXPECT_EQ(Taken(notice, c.events), c.taken) << c.name;
        // Every sequence contains a press, so the notice must end closed.
        EXPECT_FALSE(notice.IsOpen()) << c.name;
    }
}

TEST(ConsoleNoticeInputTest, ANoticeNeverOpenedOrClosedWithoutAPressTakesNothing)
{
    ConsoleNoticeInput notice;
    const std::vector<InputEvent> all = {Move, MouseDown, MouseUp, Wheel, KeyDown, Character, KeyUp};
    EXPECT_EQ(Taken(notice, all), "-------");
    // Closing without a press begins no hold, so the same events pass again, presses included.
    notice.Open();
    notice.Close();
    EXPECT_EQ(Taken(notice, all), "-------");
    // A hold already begun outlives a close by other means.
    notice.Open();
    EXPECT_EQ(Taken(notice, {KeyDown}), "t|");
    // Opening and closing again does not drop the hold of the key pressed above: its character and
    // release are taken, and the next character passes.
    notice.Open();
    notice.Close();
    EXPECT_EQ(Taken(notice, {Character, KeyUp, Character}), "tt-");
}

} // namespace
