#pragma once

#include "Kavo/application/KeyCode.h"

#include <array>
#include <cstddef>

namespace Kavo
{

// Windows virtual-key codes to key codes. The numeric pad's Enter gives Enter (Windows reports it as
// VK_RETURN), and left and right Shift, Control and Alt are not told apart.
class VirtualKeyTable
{
public:
    static constexpr unsigned Size = 256;

    VirtualKeyTable();

    // None for codes without an entry and for codes of Size or more.
    KeyCode::Type ToKeyCode(std::size_t virtualKey) const;

private:
    void MapRange(unsigned firstVirtualKey, unsigned lastVirtualKey, KeyCode::Type firstKey);

    std::array<KeyCode::Type, Size> keys;
};

} // namespace Kavo
