#pragma once

// Reference counting for the stand-in's objects: the creator's reference is the first, the last Release
// deletes the object.

#include "platform/win32/Win32Types.h"

namespace KavoD3D9
{

template <class Interface>
class RefCounted : public Interface
{
public:
    DWORD AddRef() override { return ++references; }

    DWORD Release() override
    {
        const DWORD left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

private:
    DWORD references = 1;
};

} // namespace KavoD3D9
