#pragma once

#include <boost/filesystem/path.hpp>

namespace Kavo
{

class ModelManager;
class Storage;
class WorkerPool;

// The application-owned services that models reach: the model manager, the storage list, the
// worker pool for background saves and the resource folder. The application fills them in at
// start-up and clears them at shut-down; tests fill in their own.
struct DataServices
{
    ModelManager* modelManager = nullptr;
    Storage* storage = nullptr;
    WorkerPool* workers = nullptr;      // none: saves run on the calling thread
    boost::filesystem::path resourceFolderPath; // where CreateModel puts models that have no file yet
};

DataServices& GetDataServices();

// The services' model manager; a process-wide one made on first use while none is set.
ModelManager& GetModelManager();

} // namespace Kavo
