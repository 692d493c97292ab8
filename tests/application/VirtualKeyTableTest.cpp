/*
 * Compares the engine's table from Windows virtual keys to key codes with a second, hand-written
 * list. The test walks through all 256 codes, so a missing entry and an unexpected one both show
 * up. New keys have to be added to the list here as well as to the table.
 */
#include "Kavo/application/VirtualKeyTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace Kavo;

namespace
{

// The Windows keys the engine knows, written out from the key list rather than from the table.
std::map<unsigned, KeyCode::Type> ExpectedKeys()
{
    std::map<unsigned, KeyCode::Type> keys;
    auto range = [&](unsigned first, unsigned last, int firstKey) {
        // Consecutive codes get consecutive keys: in the first range, 0x72 gives 1 + 2 = 3, which
        // is F3.
        for (unsigned code = first; code <= last; ++code)
            keys[code] = static_cast<KeyCode::Type>(firstKey + static_cast<int>(code - first));
    };
    range(0x70, 0x7E, 1);  // F1 .. F15
    range(0x30, 0x39, 16); // Num0 .. Num9
    range(0x60, 0x69, 26); // Numpad0 .. Numpad9
    range(0x41, 0x5A, 36); // A .. Z
    const std::pair<unsigned, int> single[] = {
        {0x1B, 62}, {0x09, 63}, {0x11, 64}, {0x10, 65}, {0x12, 66}, {0x08, 67}, {0x20, 68}, {0x0D, 69},
        {0x14, 71}, {0x90, 72}, {0x91, 73}, {0xC0, 74}, {0xDB, 75}, {0xDD, 76}, {0xBA, 77}, {0xDE, 78},
        {0xBC, 79}, {0xBE, 80}, {0xBF, 81}, {0xDC, 82}, {0xBD, 83}, {0xBB, 84}, {0x6B, 85}, {0x6D, 86},
        {0x6A, 87}, {0x6F, 88}, {0x6E, 89}, {0x25, 90}, {0x27, 91}, {0x26, 92}, {0x28, 93}, {0x2D, 94},
        {0x2E, 95}, {0x24, 96}, {0x23, 97}, {0x21, 98}, {0x22, 99},
    };
    for (const auto& entry : single)
        keys[entry.first] = static_cast<KeyCode::Type>(entry.second);
    return keys;
}

} // namespace

TEST(VirtualKeyTable, MapsEveryVirtualKey)
{
    const VirtualKeyTable table;
    const std::map<unsigned, KeyCode::Type> expected = ExpectedKeys();
    // The ranges give 15 + 10 + 10 + 26 = 61 keys and the single entries 37. A code listed twice
    // would overwrite its entry and lower the sum.
    ASSERT_EQ(expected.size(), 98u); // every key code but None and NumpadEnter
    for (unsigned code = 0; code < 256; ++code)
    {
        auto found = expected.find(code);
        KeyCode::Type key = found == expected.end() ? KeyCode::None : found->second;
        EXPECT_EQ(table.ToKeyCode(code), key) << "virtual key 0x" << std::hex << code;
    }
    // Codes beyond the table must give None instead of reading past its end; 256 is the first such
    // code.
    for (std::size_t outside : {256u, 0x141u, 65535u})
        EXPECT_EQ(table.ToKeyCode(outside), KeyCode::None) << outside;
}
