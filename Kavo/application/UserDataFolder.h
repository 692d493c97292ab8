#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>

namespace Kavo
{

// A shell special folder (CSIDL id) joined with the product path and created on disk; empty when the
// system cannot give the folder.
boost::filesystem::path GetProductFolder(int folderId, const std::string& productPath);

// Whether a new file can be made in the folder: a fresh, uniquely named probe file is made and
// removed again. Nothing that was there before is touched.
bool IsFolderWritable(const boost::filesystem::path& folder);

// The per-user data folder: under the roaming application data when writable, else under the
// common application data, else under the local application data (kept even if unwritable).
boost::filesystem::path GetUserDataFolder(const std::string& productPath);

// GetUserDataFolder once per product path for the process (again after SetProductFolderSource):
// the single-instance lock and the application use the folder chosen first, and a move is said once.
boost::filesystem::path ChooseUserDataFolder(const std::string& productPath);

// Tests give the product folders of their own.
using ProductFolderSource = std::function<boost::filesystem::path(int folderId, const std::string& productPath)>;
void SetProductFolderSource(ProductFolderSource source);

} // namespace Kavo
