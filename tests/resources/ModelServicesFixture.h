#pragma once

#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/resources/RecordingPackage.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace KavoTest
{

// A model manager and a storage list of the test's own, with one recording package mounted.
class ModelServicesFixture : public ::testing::Test
{
protected:
    ModelServicesFixture()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        package = Mount();
    }

    ~ModelServicesFixture() override
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
        services.workers = nullptr;
        services.resourceFolderPath.clear();
    }

    // Mounted after the packages before it, so it is asked first.
    boost::shared_ptr<RecordingPackage> Mount(Kavo::PackageType::Type type = Kavo::PackageType::Memory,
                                              bool readOnly = false)
    {
        auto mounted = boost::make_shared<RecordingPackage>(type, readOnly);
        storage.MovePackage(mounted, storage.GetPackages().size());
        return mounted;
    }

    Kavo::ModelManager models;
    Kavo::Storage storage;
    boost::shared_ptr<RecordingPackage> package;
};

} // namespace KavoTest
