#include "Kavo/application/UserDataFolder.h"

#include "platform/win32/Windows.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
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
    if (FAILED(SHGetFolderPathW(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return fs::path();
    const fs::path folder = fs::path(std::wstring(buffer)) / fs::path(productPath);
    boost::system::error_code ignored;
    fs::create_directories(folder, ignored);
    return fs::path(folder.generic_wstring());
}

ProductFolderSource& Source()
{
    static ProductFolderSource source;
    return source;
}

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
}

fs::path GetProductFolder(int folderId, const std::string& productPath)
{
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
    if (fs::exists(probe, error))
        return false;
    bool writable = false;
    {
        std::ofstream file(probe.string(), std::ios::binary | std::ios::out);
        writable = file.good() && (file << "probe").good();
    }
    if (writable || fs::exists(probe, error))
        fs::remove(probe, error);
    return writable;
}

fs::path GetUserDataFolder(const std::string& productPath)
{
    for (int folderId : {CSIDL_APPDATA, CSIDL_COMMON_APPDATA})
    {
        const fs::path candidate = GetProductFolder(folderId, productPath);
        if (IsFolderWritable(candidate))
            return candidate;
    }
    const fs::path local = GetProductFolder(CSIDL_LOCAL_APPDATA, productPath);
    IsFolderWritable(local);
    return local;
}

} // namespace Kavo
