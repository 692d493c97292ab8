#include "Kavo/Gameplays/Match3/EffectKeys.h"

namespace Kavo
{
namespace Match3
{

namespace
{
EffectKeysAccess* installedAccess = nullptr;
}

EffectKeysAccess* GetEffectKeysAccess()
{
    return installedAccess;
}

void SetEffectKeysAccess(EffectKeysAccess* access)
{
    installedAccess = access;
}

void AddEffectKeys(Object& target, const std::string& name, const EffectKeys& keys)
{
    if (installedAccess)
        installedAccess->AddKeyChanger(target, name, keys);
}

} // namespace Match3
} // namespace Kavo
