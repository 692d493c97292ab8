/*
 * Turns the events that a ChildControl hears from its children into lines of text in a log owned
 * by the caller, so that their order and values can be compared as strings. Each dispatcher
 * formats its arguments and hands them to Write, which appends the line and then calls onEvent.
 * The overrides do not pass the event on to ChildControl's own versions.
 */
#pragma once

#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Object.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace KavoTest
{

inline std::string Text(const Kavo::Vector& v)
{
    // Two numbers of six significant digits fit this buffer with room to spare. %g drops trailing
    // zeros, so 10.0 and 20.5 become "(10, 20.5)".
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", v.x, v.y);
    return text;
}

inline std::string Text(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A ChildControl whose child transform and mouse dispatchers write every event they hear into a
// shared log ("listener <event> <child> <values>") and run a function on each.
class ListenerProbe : public Kavo::Components::ChildControl
{
public:
    ListenerProbe(Kavo::Object& owner, std::vector<std::string>* log) : ChildControl(owner), log(log) {}

    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::ListenerProbe"; }

    void DispatchChildPositionChange(Kavo::Object& child, const Kavo::Vector& previous) override
    {
        Write("position", child, Text(previous));
    }
    void DispatchChildAnchorChange(Kavo::Object& child, const Kavo::Anchor& previous) override
    {
        Write("anchor", child, Text(previous));
    }
    void DispatchChildAngleChange(Kavo::Object& child, Kavo::Angle previous) override
    {
        Write("angle", child, Text(previous));
    }
    void DispatchChildScaleChange(Kavo::Object& child, const Kavo::Scale& previous) override
    {
        // Packed into a Vector to get the pair format: a previous scale of 2 by 1 is logged as
        // "(2, 1)".
        Write("scale", child, Text(Kavo::Vector(previous.x, previous.y)));
    }
    void DispatchChildAlphaChange(Kavo::Object& child, Kavo::Alpha previous) override
    {
        Write("alpha", child, Text(previous));
    }
    void DispatchChildMouseEnter(Kavo::Object& child, const Kavo::Vector& position) override
    {
        Write("enter", child, Text(position));
    }
    void DispatchChildMouseLeave(Kavo::Object& child, const Kavo::Vector& position) override
    {
        Write("leave", child, Text(position));
    }
    void DispatchChildMouseDown(Kavo::Object& child, Kavo::MouseButton::Type button,
                                const Kavo::Vector& position) override
    {
        // The button is written as its enum number, ahead of the position.
        Write("down", child, std::to_string(int(button)) + " " + Text(position));
    }
    void DispatchChildMouseUp(Kavo::Object& child, Kavo::MouseButton::Type button,
                              const Kavo::Vector& position) override
    {
        Write("up", child, std::to_string(int(button)) + " " + Text(position));
    }
    void DispatchChildMouseWheel(Kavo::Object& child, int delta) override
    {
        Write("wheel", child, std::to_string(delta));
    }
    void DispatchChildMouseMove(Kavo::Object& child, const Kavo::Vector& position,
                                const Kavo::Vector& movement) override
    {
        Write("move", child, Text(position) + " " + Text(movement));
    }

    // Called after the row is in the log, so it can read the event it is called for. It may stay
    // empty: Write tests it first, since calling an empty std::function throws.
    std::function<void(Kavo::Object& child)> onEvent;

private:
    void Write(const char* event, Kavo::Object& child, const std::string& values)
    {
        log->push_back(std::string("listener ") + event + " " + child.GetName() + " " + values);
        if (onEvent)
            onEvent(child);
    }

    // Not owned. It must be set and must outlive the probe, because Write uses it without a check.
    std::vector<std::string>* log;
};

} // namespace KavoTest
