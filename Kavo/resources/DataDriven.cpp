/*
 * Binds an object to one shared model and sends PullData through the virtual PullDataFrom, so
 * overriding that method covers both calls; the base pull and push only test for the default
 * model.
 */
#include "Kavo/resources/DataDriven.h"

#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"

namespace Kavo
{

DataDriven::DataDriven() : model(Model::GetDefaultModel().GetShared()) {}

DataDriven::DataDriven(const std::string& modelPath) : model(GetModelManager().GetSharedModel(modelPath)) {}

DataDriven::~DataDriven() = default;

bool DataDriven::PullDataFrom(Model& from, bool) { return from.IsNotDefault(); }

bool DataDriven::PushData() { return model->IsNotDefault(); }

void DataDriven::Save() const { model->Save(); }

bool DataDriven::PullData(bool flag) { return PullDataFrom(*model, flag); }

} // namespace Kavo
