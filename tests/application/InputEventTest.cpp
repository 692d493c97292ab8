/*
 * Builds input events through several constructors and reads back their fields and type
 * predicates, then checks the table that maps key codes to names. No window or dispatcher takes
 * part: the events are plain values and the name look-up needs only an integer. The key test pins
 * the count, the distinctness of the names and some numeric values, so reordering or inserting a
 * code shows up here.
 */
#include "Kavo/application/InputEvent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Kavo;

TEST(InputEvent, ConstructorsFillTheFieldsTheyDoNotTakeWithZero)
{
    InputEvent mouse(InputEventType::MouseDown, 3, MouseButton::Right, Vector(10, 20), 2);
    EXPECT_EQ(mouse.type, InputEventType::MouseDown);
    EXPECT_EQ(mouse.cursorIndex, 0); // one mouse: the index passed is ignored
    EXPECT_EQ(mouse.button, MouseButton::Right);
    EXPECT_EQ(mouse.position, Vector(10, 20));
    EXPECT_EQ(mouse.wheel, 2);
    EXPECT_EQ(mouse.key, KeyCode::None);
    EXPECT_EQ(mouse.character, 0);

    // The character lies above 0xFFFF, so a field narrowed to 16 bits would give back 0xF600 and
    // fail the next check.
    InputEvent key(InputEventType::Character, KeyCode::None, L'\x1F600');
    EXPECT_EQ(key.character, L'\x1F600');
    EXPECT_EQ(key.button, MouseButton::None);
    EXPECT_EQ(key.position, Vector());
    EXPECT_EQ(key.wheel, 0);

    InputEvent plain(InputEventType::MouseLeave);
    EXPECT_EQ(plain.key, KeyCode::None);
    EXPECT_EQ(plain.button, MouseButton::None);
    EXPECT_EQ(plain.position, Vector());
}

TEST(InputEvent, PredicatesByType)
{
    // MouseEnter and MouseLeave answer false to all three predicates, so code that filters by
    // IsMouseEvent does not see them. Character is likewise not a key event.
    struct Case
    {
        InputEventType::Type type;
        bool mouse;
        bool key;
        bool character;
    } cases[] = {
        {InputEventType::None, false, false, false},       {InputEventType::MouseDown, true, false, false},
        {InputEventType::MouseUp, true, false, false},     {InputEventType::MouseMove, true, false, false},
        {InputEventType::MouseWheel, true, false, false},  {InputEventType::MouseEnter, false, false, false},
        {InputEventType::MouseLeave, false, false, false}, {InputEventType::KeyDown, false, true, false},
        {InputEventType::KeyUp, false, true, false},       {InputEventType::Character, false, false, true},
    };
    for (const Case& c : cases)
    {
        InputEvent event(c.type);
        EXPECT_EQ(event.IsMouseEvent(), c.mouse) << c.type;
        EXPECT_EQ(event.IsKeyEvent(), c.key) << c.type;
        EXPECT_EQ(event.IsCharEvent(), c.character) << c.type;
    }
}

TEST(KeyCode, NamesCoverTheHundredCodesInOrder)
{
    // The loop and the set size below both rest on this count, so a different one ends the test
    // here.
    ASSERT_EQ(KeyCode::Count, 100);
    std::set<std::string> names;
    for (int key = 0; key < KeyCode::Count; ++key)
    {
        // A null name must stop the test before the next line, because building a std::string from
        // a null pointer is undefined behaviour.
        ASSERT_NE(KeyCode::GetName(key), nullptr) << key;
        names.insert(KeyCode::GetName(key));
    }
    // The set drops duplicates, so 100 entries mean that no two codes share a name.
    EXPECT_EQ(names.size(), 100u);

    struct Case
    {
        KeyCode::Type key;
        const char* name;
    } cases[] = {
        {KeyCode::None, "None"},       {KeyCode::F15, "F15"},          {KeyCode::Num0, "Num0"},
        {KeyCode::Num2, "Num2"},       {KeyCode::Numpad9, "Numpad9"},  {KeyCode::A, "A"},
        {KeyCode::Z, "Z"},             {KeyCode::Escape, "Escape"},    {KeyCode::Enter, "Enter"},
        {KeyCode::NumpadEnter, "NumpadEnter"}, {KeyCode::BackSlash, "BackSlash"},
        {KeyCode::NumpadPeriod, "NumpadPeriod"}, {KeyCode::PageDown, "PageDown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KeyCode::GetName(c.key), c.name);
    // The names alone would still match if the enumerators and the table shifted together; fixed
    // numbers catch that.
    EXPECT_EQ(KeyCode::Num2, 18);
    EXPECT_EQ(KeyCode::Enter, 69);
    EXPECT_EQ(KeyCode::Z, 61);
    EXPECT_EQ(KeyCode::Left, 90);
    // These are the nearest values on either side of the valid range 0 to 99.
    EXPECT_EQ(KeyCode::GetName(-1), nullptr);
    EXPECT_EQ(KeyCode::GetName(100), nullptr);
}
