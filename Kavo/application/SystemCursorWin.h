#pragma once

#include "Kavo/application/SystemCursor.h"

#include "platform/win32/Windows.h"

namespace Kavo
{

// A window-system cursor handle; an owned handle is destroyed with its last holder, a shared one
// (the arrow) never.
class SystemCursorWin : public SystemCursor
{
public:
    SystemCursorWin(HCURSOR handle, bool owned) : handle(handle), owned(owned) {}
    SystemCursorWin(const SystemCursorWin&) = delete;
    SystemCursorWin& operator=(const SystemCursorWin&) = delete;
    ~SystemCursorWin() override;

    HCURSOR GetHandle() const { return handle; }
    bool IsOwned() const { return owned; }

private:
    HCURSOR handle;
    bool owned;
};

} // namespace Kavo
