/*
 * Passes construction on to Temporal, either with defaults or from stored data.
 */
#include "Kavo/object/Components/Update/IChanger.h"

namespace Kavo
{
namespace Components
{

IChanger::IChanger(Object& owner) : Temporal(owner) {}

IChanger::IChanger(Object& owner, const DataStorage& data) : Temporal(owner, data) {}

} // namespace Components
} // namespace Kavo
