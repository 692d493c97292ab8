// Feeds arbitrary bytes to the memory-package loader, then lists and reads the tree.
#include "Kavo/resources/MemoryPackage.h"

#include <boost/filesystem.hpp>

#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // The stream takes a 32-bit size, so longer input is skipped; the cast below would otherwise
    // wrap, 4294967297 bytes becoming 1.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    // Static, so the temporary directory is looked up once per process and not for each input.
    static const boost::filesystem::path missing =
        boost::filesystem::temp_directory_path() / "kavo-fuzz-no-such-folder" / "package.mem";
    Kavo::MemoryPackage package(missing, true);
    Kavo::MemoryStream stream(data, static_cast<std::uint32_t>(size));
    package.LoadDirectoryTree(stream);

    std::vector<std::string> names;
    package.GetDirectoriesRecursive("", names);
    for (const std::string& folder : names)
    {
        std::vector<std::string> files;
        package.GetFiles(folder, files);
    }
    package.GetFilesRecursive("", names);
    // What is opened is dropped at once; the call itself is what gets exercised.
    for (const std::string& file : names)
        package.OpenFile(file);
    return 0;
}
