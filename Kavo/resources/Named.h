#pragma once

#include <string>

namespace Kavo
{

// A small base that carries a name.
class Named
{
public:
    explicit Named(const std::string& name = std::string()) : name(name) {}

    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }

private:
    std::string name;
};

} // namespace Kavo
