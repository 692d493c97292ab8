#pragma once

#include "Kavo/object/Components/Update/IChanger.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/PipesChanger.h"

#include <memory>
#include <string>

namespace Kavo
{
namespace Components
{

// Runs a pipes timeline of its own on one child of its object, named relative to the object and
// looked up once, when the component is made. The run never ends.
class ChildPipesChanger : public IChanger
{
public:
    // Reads "Changer" (the timeline's record) and "ChildRelativeName" after the Temporal keys.
    ChildPipesChanger(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void OnUpdate(float elapsed) override;
    void Reset() override {}

    PipesChanger& GetChanger() { return *changer; }

private:
    std::unique_ptr<PipesChanger> changer;
    ObjectWeakPtr child;
    std::string childRelativeName;
};

} // namespace Components
} // namespace Kavo
