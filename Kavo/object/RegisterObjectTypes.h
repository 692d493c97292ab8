#pragma once

namespace Kavo
{

class ObjectFactory;

// Registers every engine object, component and value class that content may name, in one list
// (RegisterObjectTypes.cpp). Called once during start-up, before anything is created by name.
void RegisterObjectTypes(ObjectFactory& factory);
// The same, into the installed factory (GetObjectFactory); an error row when there is none.
void RegisterObjectTypes();

} // namespace Kavo
