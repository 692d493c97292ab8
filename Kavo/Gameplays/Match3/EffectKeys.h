#pragma once

#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"

#include <string>
#include <utility>
#include <vector>

namespace Kavo
{
namespace Match3
{

// The keys of a key-frame changer that an effect gives an object (times in seconds): local
// positions, angles in radians, alphas and uniform or per-axis scales.
struct EffectKeys
{
    std::vector<std::pair<float, Vector>> positions;
    std::vector<std::pair<float, float>> angles;
    std::vector<std::pair<float, float>> alphas;
    std::vector<std::pair<float, Vector>> scales;
    // Not written back with the object.
    bool ignoreOnPush = false;
};

// Adds the key-frame changer to the object under the name (empty: its type name), set to remove
// itself when its run ends and not to cycle: the engine's KeyChanger unless another access is
// installed (tests install stand-ins).
class EffectKeysAccess
{
public:
    virtual ~EffectKeysAccess() = default;
    virtual void AddKeyChanger(Object& target, const std::string& name, const EffectKeys& keys) = 0;
};

EffectKeysAccess* GetEffectKeysAccess();
void SetEffectKeysAccess(EffectKeysAccess* access);
void AddEffectKeys(Object& target, const std::string& name, const EffectKeys& keys);

} // namespace Match3
} // namespace Kavo
