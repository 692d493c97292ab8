/*
 * Fills a table indexed by Windows virtual-key code, so that a lookup is a single array read. The
 * constructor first sets every slot to None, then writes the consecutive runs through MapRange and
 * the remaining keys from a list. The fill must come first, as it would wipe out the other
 * entries.
 */
#include "Kavo/application/VirtualKeyTable.h"

#include "platform/win32/Windows.h"

#include <utility>

namespace Kavo
{

namespace
{

// The VK_OEM codes are paired with the characters of the US layout; on another layout the same
// code can belong to a key that types something else.
const std::pair<unsigned, KeyCode::Type> singleKeys[] = {
    {VK_ESCAPE, KeyCode::Escape},
    {VK_TAB, KeyCode::Tab},
    {VK_CONTROL, KeyCode::Control},
    {VK_SHIFT, KeyCode::Shift},
    {VK_MENU, KeyCode::Alt},
    {VK_BACK, KeyCode::Back},
    {VK_SPACE, KeyCode::Space},
    {VK_RETURN, KeyCode::Enter},
    {VK_CAPITAL, KeyCode::CapsLock},
    {VK_NUMLOCK, KeyCode::NumLock},
    {VK_SCROLL, KeyCode::ScrollLock},
    {VK_OEM_3, KeyCode::Grave},
    {VK_OEM_4, KeyCode::LBracket},
    {VK_OEM_6, KeyCode::RBracket},
    {VK_OEM_1, KeyCode::Semicolon},
    {VK_OEM_7, KeyCode::Apostrophe},
    {VK_OEM_COMMA, KeyCode::Comma},
    {VK_OEM_PERIOD, KeyCode::Period},
    {VK_OEM_2, KeyCode::Slash},
    {VK_OEM_5, KeyCode::BackSlash},
    {VK_OEM_MINUS, KeyCode::Subtract},
    {VK_OEM_PLUS, KeyCode::Equals},
    {VK_ADD, KeyCode::NumpadAdd},
    {VK_SUBTRACT, KeyCode::NumpadSubtract},
    {VK_MULTIPLY, KeyCode::NumpadMultiply},
    {VK_DIVIDE, KeyCode::NumpadSlash},
    {VK_DECIMAL, KeyCode::NumpadPeriod},
    {VK_LEFT, KeyCode::Left},
    {VK_RIGHT, KeyCode::Right},
    {VK_UP, KeyCode::Up},
    {VK_DOWN, KeyCode::Down},
    {VK_INSERT, KeyCode::Insert},
    {VK_DELETE, KeyCode::Delete},
    {VK_HOME, KeyCode::Home},
    {VK_END, KeyCode::End},
    {VK_PRIOR, KeyCode::PageUp},
    {VK_NEXT, KeyCode::PageDown},
};

} // namespace

VirtualKeyTable::VirtualKeyTable()
{
    keys.fill(KeyCode::None);
    MapRange(VK_F1, VK_F15, KeyCode::F1);
    // Windows gives the digit and letter keys the codes of their ASCII characters, so character
    // literals serve as bounds here and for A to Z.
    MapRange('0', '9', KeyCode::Num0);
    MapRange(VK_NUMPAD0, VK_NUMPAD9, KeyCode::Numpad0);
    MapRange('A', 'Z', KeyCode::A);
    for (const auto& entry : singleKeys)
        keys[entry.first] = entry.second;
}

// Both bounds are included, and lastVirtualKey must be below Size. The key codes must run in the
// same unbroken order as the virtual keys: VK_F1 + 2 is stored as F1 + 2.
void VirtualKeyTable::MapRange(unsigned firstVirtualKey, unsigned lastVirtualKey, KeyCode::Type firstKey)
{
    for (unsigned virtualKey = firstVirtualKey; virtualKey <= lastVirtualKey; ++virtualKey)
        keys[virtualKey] = static_cast<KeyCode::Type>(firstKey + static_cast<int>(virtualKey - firstVirtualKey));
}

KeyCode::Type VirtualKeyTable::ToKeyCode(std::size_t virtualKey) const
{
    return virtualKey < Size ? keys[virtualKey] : KeyCode::None;
}

} // namespace Kavo
