#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Kavo
{

// Names inside packages: "/" separates, and so does "\" (as on the platform the data was
// made on), which Boost.Filesystem on POSIX would take as an ordinary character.

// False for names that would leave the package root: absolute names and ".." elements.
bool IsNameInsideRoot(const std::string& name);

// The elements of a name; empty and "." elements are dropped.
std::vector<std::string> SplitPackageName(const std::string& name);

// Separators become "/" and one trailing separator is dropped; "" stays "".
std::string NormalizeFolderPath(const std::string& name);

// One trailing "/" dropped ("a/b/" -> "a/b"; "/" stays).
boost::filesystem::path DropTrailingSeparator(const boost::filesystem::path& path);

// The elements of a host path for comparison: a leading separator is its own element "/",
// "/" and "\" both separate, one trailing separator is ignored.
std::vector<std::string> HostPathElements(const boost::filesystem::path& path);

} // namespace Kavo
