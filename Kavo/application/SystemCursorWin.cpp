/*
 * Frees the cursor handle on destruction if owned and not null.
 */
#include "Kavo/application/SystemCursorWin.h"

namespace Kavo
{

SystemCursorWin::~SystemCursorWin()
{
    if (owned && handle)
        DestroyCursor(handle);
}

} // namespace Kavo
