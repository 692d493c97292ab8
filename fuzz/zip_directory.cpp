// Feeds arbitrary bytes to the ZIP package as an archive: central directory, index and reads.
#include "Kavo/resources/ZipPackage.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <string>

namespace
{

// One archive file per fuzzing process, removed at exit.
struct ArchiveFile
{
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the process.
    ~ArchiveFile()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove(path, ignored);
    }
    // Each percent sign becomes a random hexadecimal digit, so processes running side by side get
    // different files.
    const boost::filesystem::path path =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-fuzz-%%%%-%%%%.zip");
};

const boost::filesystem::path& ArchivePath()
{
    // Created on the first call and destroyed at normal exit, so the returned reference holds for
    // every input in between.
    static const ArchiveFile file;
    return file.path;
}

void Exercise(Kavo::ZipPackage& package)
{
    if (!package.IsValid())
        return;
    std::vector<std::string> names;
    package.GetDirectoriesRecursive("", names);
    for (const std::string& folder : names)
    {
        std::vector<std::string> files;
        package.GetFiles(folder, files);
    }
    package.GetFilesRecursive("", names);
    for (const std::string& file : names)
        package.OpenFile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::FILE* file = std::fopen(ArchivePath().c_str(), "wb");
    if (!file)
        return 0;
    // Opening with "wb" has already emptied the file, so empty input still exercises an empty
    // archive and not the previous one.
    if (size)
        std::fwrite(data, size, 1, file);
    // Closing flushes the buffered bytes, which must be in the file before the packages below open
    // it.
    std::fclose(file);

    Kavo::ZipPackage whole(ArchivePath(), "");
    Exercise(whole);
    Kavo::ZipPackage inner(ArchivePath(), "a");
    Exercise(inner);
    return 0;
}
