#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

namespace Kavo
{

class Model;

// Base of every class whose state comes from a model and goes back into it. The instance is
// bound to one model for its whole life: a registered model of the model manager, or the
// default (empty) model. It shares the model, so the model outlives an unregistering.
class DataDriven
{
public:
    DataDriven();
    explicit DataDriven(const std::string& modelPath);
    virtual ~DataDriven();

    // Reads this instance's state from the model; the flag means what the subclass makes of it.
    // The base reads nothing and answers whether the model is not the default model.
    virtual bool PullDataFrom(Model& model, bool flag);
    // Writes this instance's state into its own model; the base writes nothing.
    virtual bool PushData();
    // Saves the bound model (written only when its data changed).
    virtual void Save() const;

    bool PullData(bool flag);

    Model& GetModel() { return *model; }
    const Model& GetModel() const { return *model; }

private:
    boost::shared_ptr<Model> model;
};

} // namespace Kavo
