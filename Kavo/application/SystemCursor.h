#pragma once

namespace Kavo
{

// An operating-system cursor, held by shared pointer: by the cursor object that made it and by the
// application while it is the chosen one.
class SystemCursor
{
public:
    virtual ~SystemCursor() = default;
};

} // namespace Kavo
