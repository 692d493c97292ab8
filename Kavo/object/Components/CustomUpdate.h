#pragma once

#include "Kavo/object/Components/Update.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Components
{

// An Update component whose work is a callback (scripts set "Update"), called with the elapsed
// time at the component's update rate. A callback that fails is reported; the frame goes on.
class CustomUpdate : public Update
{
public:
    explicit CustomUpdate(Object& owner);

    int GetUsedmemory() const override;
    std::string GetType() const override;
    void OnUpdate(float elapsed) override;

    // Scripts know it as "Update".
    boost::function<void(float)> UpdateFunction;
};

} // namespace Components
} // namespace Kavo
