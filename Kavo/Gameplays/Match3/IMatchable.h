#pragma once

#include "Kavo/Gameplays/Match3/ICellItem.h"
#include "Kavo/Gameplays/Match3/MatchCondition.h"

#include <array>
#include <string>

namespace Kavo
{
namespace Match3
{

// An item that can match others and shows one visual state at a time: each state is a child
// object made from the model key of its name, shown alone with its pipes on.
class IMatchable : public ICellItem
{
public:
    enum State : int
    {
        NotSelected,
        NotSelectedMouseOver,
        Selected,
        Moving,
        Matched,
        WrongMove,
        LevelFinished,
        Sleeping,
        StateCount
    };

    explicit IMatchable(const std::string& modelPath);

    // Object's part only with the flag, then the match keys and the states; ends showing NotSelected.
    bool PullDataFrom(Model& model, bool withBase) override;
    void Save(bool withChildren) const override;
    using ICellItem::PushData;
    virtual void PushData(bool withChildren);
    virtual bool IsMatching(IMatchable& other, bool userSwap);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnSelect();
    virtual void OnDeselect();
    virtual void OnMoveStart();
    virtual void OnMoveFinish();
    virtual void OnMatched();
    virtual void OnWrongMove();
    virtual void OnLevelFinished();
    virtual void OnSleep();
    // Shows the state alone. A state that is playing through its animation (not interruptible)
    // hands an unforced switch to its animation's end; a forced switch happens at once. A state
    // the item does not have keeps the current one (an error row).
    virtual void SetState(const ObjectPtr& state, bool force);

    MatchCondition::Type GetMatchCondition() const { return matchCondition; }
    void SetMatchCondition(MatchCondition::Type value) { matchCondition = value; }
    float GetRotateSpeed() const { return rotateSpeed; }
    float GetMaxAngle() const { return maxAngle; }
    ObjectPtr GetCurrentState() const { return currentState; }
    ObjectPtr GetNotSelectedState() const { return states[NotSelected]; }
    ObjectPtr GetMatchedState() const { return states[Matched]; }
    ObjectPtr GetState(State state) const { return states[state]; }

    static const char* GetStateKey(State state);

protected:
    // Shows the state of that slot (an unforced SetState).
    void Show(State state);
    // Exists and its render pipe is on.
    bool IsShown(State state) const;

private:
    void LoadMatchKeys(Model& model);
    void LoadStates(Model& model);
    void DropStates();
    bool IsInterruptible(const ObjectPtr& state) const;
    bool AskScriptIsMatching(IMatchable& other, bool userSwap);
    void ReportMissingState(const char* key) const;

    ObjectPtr currentState;
    std::array<ObjectPtr, StateCount> states;
    // Counts the loads of the states: a load whose hooks loaded them again stops.
    unsigned stateLoads = 0;
    MatchCondition::Type matchCondition = MatchCondition::SameName;
    float rotateSpeed = 0;
    float maxAngle = 0;
};

} // namespace Match3
} // namespace Kavo
