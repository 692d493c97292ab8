#pragma once

namespace Kavo
{

class ObjectFactory;

namespace Match3
{

// Registers the match-3 classes that content and the board create by type name.
void RegisterMatch3Types(ObjectFactory& factory);

} // namespace Match3
} // namespace Kavo
