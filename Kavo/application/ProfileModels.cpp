/*
 * Drops registered models from the model manager by package file name, for one file or for a whole
 * package.
 */
#include "Kavo/application/ProfileModels.h"

#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Package.h"

#include <boost/algorithm/string/predicate.hpp>

#include <vector>

namespace Kavo
{

void ForgetModelOfFile(const std::string& file)
{
    const std::string extension = GetModelFileExtension();
    if (!boost::ends_with(file, extension))
        return;
    // With the extension ".xml", the 17 characters of "Levels/Level1.xml" lose their last 4 and
    // leave "Levels/Level1".
    const std::string modelPath = file.substr(0, file.size() - extension.size());
    ModelManager& models = GetModelManager();
    // Files whose model was not registered are passed over, so UnregisterModel gets registered
    // paths only.
    if (models.IsModelRegistered(modelPath))
        models.UnregisterModel(modelPath);
}

void ForgetModelsOfPackage(const Package& package)
{
    std::vector<std::string> files;
    package.GetFilesRecursive("", files);
    for (const std::string& file : files)
        ForgetModelOfFile(file);
}

} // namespace Kavo
