/*
 * Keeps the process-wide service set and supplies a separate local model manager for as long as
 * none is set.
 */
#include "Kavo/resources/DataServices.h"

#include "Kavo/resources/ModelManager.h"

namespace Kavo
{

DataServices& GetDataServices()
{
    static DataServices services;
    return services;
}

ModelManager& GetModelManager()
{
    if (ModelManager* manager = GetDataServices().modelManager)
        return *manager;
    static ModelManager fallback;
    return fallback;
}

} // namespace Kavo
