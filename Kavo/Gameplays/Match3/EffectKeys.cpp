/*
 * Turns a set of timed keys into a key-frame changer on an object, through an access that can be
 * swapped for another.
 */
#include "Kavo/Gameplays/Match3/EffectKeys.h"

#include "Kavo/object/Components/Update/KeyChanger.h"

namespace Kavo
{
namespace Match3
{

namespace
{

// The engine's key-frame changer.
class KeyChangerAccess : public EffectKeysAccess
{
public:
    void AddKeyChanger(Object& target, const std::string& name, const EffectKeys& keys) override
    {
        auto* changer = target.AddComponent<Components::KeyChanger>(name);
        if (!changer)
            return;
        if (keys.ignoreOnPush)
            target.SetIgnoreOnPush(changer, true);
        changer->SetRemoveOnFinish(true);
        changer->SetCyclicMode(false);
        // Pairs hold the time first but SetKey takes it last: (0.5, p) becomes SetKey(p, 0.5).
        for (const auto& key : keys.positions)
            changer->SetKey(key.second, key.first);
        // The wrapper types pick the SetKey overload, since angles and alphas are both plain
        // floats.
        for (const auto& key : keys.angles)
            changer->SetKey(Angle(key.second), key.first);
        for (const auto& key : keys.alphas)
            changer->SetKey(Alpha(key.second), key.first);
        for (const auto& key : keys.scales)
            changer->SetKey(Scale(key.second), key.first);
    }
};

EffectKeysAccess* installedAccess = nullptr;

} // namespace

EffectKeysAccess* GetEffectKeysAccess()
{
    static KeyChangerAccess engineAccess;
    return installedAccess ? installedAccess : &engineAccess;
}

// The pointer is kept, not owned: it must stay valid while installed, and null brings the engine's
// access back.
void SetEffectKeysAccess(EffectKeysAccess* access)
{
    installedAccess = access;
}

void AddEffectKeys(Object& target, const std::string& name, const EffectKeys& keys)
{
    GetEffectKeysAccess()->AddKeyChanger(target, name, keys);
}

} // namespace Match3
} // namespace Kavo
