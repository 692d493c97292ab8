/*
 * Picks the folder for a product's user data by trying to write in each candidate.
 * GetUserDataFolder takes the roaming folder, then the common one, then the local one, and logs a
 * warning when it leaves the first. Folder paths come from the installed source or, without one,
 * from the Windows shell. ChooseUserDataFolder remembers the answer for each product path until
 * SetProductFolderSource clears it.
 */
#include "Kavo/application/UserDataFolder.h"

#include "Kavo/application/Log.h"

#include "platform/win32/Windows.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace Kavo
{

namespace fs = boost::filesystem;

namespace
{

fs::path ShellProductFolder(int folderId, const std::string& productPath)
{
    WCHAR buffer[MAX_PATH] = {};
    // A failed look-up gives an empty path, which IsFolderWritable refuses.
    if (FAILED(SHGetFolderPathW(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return fs::path();
    const fs::path folder = fs::path(std::wstring(buffer)) / fs::path(productPath);
    boost::system::error_code ignored;
    // The error can be ignored because IsFolderWritable later finds out whether the folder exists.
    fs::create_directories(folder, ignored);
    return fs::path(folder.generic_wstring());
}

ProductFolderSource& Source()
{
    static ProductFolderSource source;
    return source;
}

std::map<std::string, fs::path>& ChosenFolders()
{
    static std::map<std::string, fs::path> chosen;
    return chosen;
}

// Guards the map of chosen folders. It is not recursive, so a folder source must not call
// ChooseUserDataFolder, which holds it while the source runs.
std::mutex chosenMutex;

// A name no other probe of this or another process uses at the same time.
std::string ProbeName()
{
    static const unsigned processTag = std::random_device()();
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "write_test_" + std::to_string(processTag) + "_" + std::to_string(ticks) + "_" +
           std::to_string(counter++) + ".tmp";
}

} // namespace

void SetProductFolderSource(ProductFolderSource source)
{
    Source() = std::move(source);
    std::lock_guard<std::mutex> lock(chosenMutex);
    // Earlier choices came from the previous source and must be made again.
    ChosenFolders().clear();
}

fs::path ChooseUserDataFolder(const std::string& productPath)
{
    std::lock_guard<std::mutex> lock(chosenMutex);
    auto chosen = ChosenFolders().find(productPath);
    // The lock stays held during the probing, so threads asking at once for the same product share
    // one probe and at most one warning.
    if (chosen == ChosenFolders().end())
        chosen = ChosenFolders().emplace(productPath, GetUserDataFolder(productPath)).first;
    return chosen->second;
}

fs::path GetProductFolder(int folderId, const std::string& productPath)
{
    // An empty source selects the shell's folders.
    if (Source())
        return Source()(folderId, productPath);
    return ShellProductFolder(folderId, productPath);
}

bool IsFolderWritable(const fs::path& folder)
{
    if (folder.empty())
        return false;
    boost::system::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    const fs::path probe = folder / ProbeName();
    // An existing file of that name is left alone, as the probe would overwrite and then delete
    // it.
    if (fs::exists(probe, error))
        return false;
    // The inner block closes the stream before the removal, since Windows normally refuses to
    // delete a file that is still open.
    bool writable = false;
    {
        std::ofstream file(probe.string(), std::ios::binary | std::ios::out);
        writable = file.good() && (file << "probe").good();
    }
    // A probe that was created but could not be written is removed as well.
    if (writable || fs::exists(probe, error))
        fs::remove(probe, error);
    return writable;
}

// A move away from the user's own folder is one warning row naming the folders: the game then
// starts with the players of another folder.
fs::path GetUserDataFolder(const std::string& productPath)
{
    const fs::path roaming = GetProductFolder(CSIDL_APPDATA, productPath);
    if (IsFolderWritable(roaming))
        return roaming;
    const std::string notWritable = "The user data folder \"" + roaming.string() + "\" cannot be written; ";
    const fs::path common = GetProductFolder(CSIDL_COMMON_APPDATA, productPath);
    if (IsFolderWritable(common))
    {
        GetLog()->WriteWarning(notWritable + "the shared data folder \"" + common.string() + "\" is used");
        return common;
    }
    const fs::path local = GetProductFolder(CSIDL_LOCAL_APPDATA, productPath);
    const bool localWritable = IsFolderWritable(local);
    GetLog()->WriteWarning(notWritable + "nor can the shared data folder \"" + common.string() +
                           "\"; the local data folder \"" + local.string() + "\" is used" +
                           (localWritable ? "" : ", though it cannot be written either"));
    // The last candidate is returned even when it failed the probe, and it is empty if its look-up
    // failed, so callers cannot take the result as proof of a writable folder.
    return local;
}

} // namespace Kavo
