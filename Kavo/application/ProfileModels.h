#pragma once

#include <string>

namespace Kavo
{

class Package;

// A model file ("Levels/Level1.xml") names the model "Levels/Level1". When the model manager holds
// that model it is unregistered, so the next request loads it from whichever package then has it.
void ForgetModelOfFile(const std::string& file);

// ForgetModelOfFile for every file of the package, in all its folders.
void ForgetModelsOfPackage(const Package& package);

} // namespace Kavo
