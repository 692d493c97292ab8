#pragma once

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>

namespace Kavo
{

class Object;

// What a script's handle keeps of an engine object that Lua does not own: the object cuts the
// line when it goes, and a handle that finds its line cut raises a Lua error with the note.
// Main thread only, so the count is a plain integer.
class Lifeline
{
public:
    Lifeline() = default;
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;
    virtual ~Lifeline() = default;

    bool IsCut() const { return deathNote != nullptr; }
    // The object whose parts the target belongs to (the target itself, or its component's object):
    // Lua functions a script gives the target are kept with that object. Null once cut.
    Object* GetOwnerObject() const { return IsCut() ? nullptr : ownerObject; }
    const std::string& GetDeathNote() const { return *deathNote; }
    void Cut(std::string note) { deathNote.reset(new std::string(std::move(note))); }

    // The line of targets that went before any handle was made: always cut.
    static Lifeline* GetSevered();

    friend void intrusive_ptr_add_ref(Lifeline* line) { ++line->references; }
    friend void intrusive_ptr_release(Lifeline* line)
    {
        if (--line->references == 0)
            delete line;
    }

protected:
    void SetOwnerObject(Object* owner) { ownerObject = owner; }

private:
    friend class LifelineAnchor;

    unsigned references = 0;
    Object* ownerObject = nullptr;
    std::unique_ptr<std::string> deathNote; // set when cut
};

using LifelinePtr = boost::intrusive_ptr<Lifeline>;

// The owner's side: the line is made on the first handle and cut by the owner when the target
// goes; it stays cut.
class LifelineAnchor
{
public:
    LifelineAnchor() = default;
    LifelineAnchor(const LifelineAnchor&) = delete;
    LifelineAnchor& operator=(const LifelineAnchor&) = delete;
    ~LifelineAnchor()
    {
        if (line && !line->IsCut())
            line->Cut("the handle's target is destroyed");
    }

    // ownerObject: the object that the target belongs to (Lifeline::GetOwnerObject).
    const LifelinePtr& Get(Object* ownerObject = nullptr)
    {
        if (!line)
        {
            line = LifelinePtr(new Lifeline);
            line->ownerObject = ownerObject;
        }
        return line;
    }

    bool IsCut() const { return line && line->IsCut(); }

    // makeNote () -> std::string runs only when a handle exists to hear it.
    template <typename MakeNote> void Cut(MakeNote&& makeNote)
    {
        if (!line)
            line = LifelinePtr(Lifeline::GetSevered());
        else if (!line->IsCut())
            line->Cut(makeNote());
    }

    // The target was replaced: the handles on the old one are cut, the next handle gets a new line.
    template <typename MakeNote> void Renew(MakeNote&& makeNote)
    {
        if (line && !line->IsCut())
            line->Cut(makeNote());
        line.reset();
    }

private:
    LifelinePtr line;
};

} // namespace Kavo
