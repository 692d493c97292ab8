#pragma once

#include "platform/win32/Windows.h"

#include <string>

namespace Kavo
{

// The operating-system line of the log: product, edition, service pack and build (as "0x" and
// eight hexadecimal digits). "Unknown" when the version cannot be read.
std::string GetOsDescription();

// The same text for a version record; extended says whether the record's product type and suite
// mask were filled (otherwise the edition comes from the registry's product options).
std::string DescribeOsVersion(const OSVERSIONINFOEXW& info, bool extended);

} // namespace Kavo
