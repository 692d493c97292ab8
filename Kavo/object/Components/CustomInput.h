#pragma once

#include "Kavo/object/Components/Input.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Components
{

// An Input whose reaction to an event is the callback OnEvent (event, handled): engine code routes
// the events that reach an object into a function of its own. Setting handled claims the event;
// an empty callback makes it a plain Input. Made only by engine code (AddComponent<CustomInput>());
// scripts set the callback with a Lua function that answers whether it handled the event.
class CustomInput : public Input
{
public:
    using EventCallback = boost::function<void(const InputEvent&, bool&)>;

    explicit CustomInput(Object& owner);

    int GetUsedmemory() const override;
    std::string GetType() const override;

    EventCallback OnEvent;

protected:
    void OnInputEvent(const InputEvent& event, bool& handled) override;
};

} // namespace Components
} // namespace Kavo
