#pragma once

#include "Kavo/object/Components/Update/Temporal.h"

namespace Kavo
{
namespace Components
{

// A Temporal component that changes something of its object over time and can be sent back to
// its start.
class IChanger : public Temporal
{
public:
    explicit IChanger(Object& owner);
    IChanger(Object& owner, const DataStorage& data);

    virtual void Reset() = 0;
};

} // namespace Components
} // namespace Kavo
