#pragma once

namespace Kavo
{

struct PackageType
{
    enum Type : int
    {
        FileSystem = 0,
        Zip = 1,
        Memory = 2,
        Web = 3,
    };
};

// Scripts see the package types as constants of this class.
class PackageTypeEnum
{
};

} // namespace Kavo
