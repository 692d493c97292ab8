#pragma once

#include <string>

namespace Kavo
{

// One named shader parameter and its last value, waiting to be uploaded.
class ShaderParameter
{
public:
    enum Type : int
    {
        NotSet = 0,
        Integer = 1,
        Float2 = 3,
        Matrix4 = 4,
    };

    explicit ShaderParameter(const std::string& name) : name(name) {}
    virtual ~ShaderParameter() = default;

    int type = NotSet;
    std::string name;
    // Enough for sixteen floats.
    alignas(float) unsigned char value[64] = {};
};

} // namespace Kavo
