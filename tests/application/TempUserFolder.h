/*
 * Gives a test its own folder on disk for the lifetime of one object, with helpers to write, read
 * and check files by a name relative to it.
 */
#pragma once

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <iterator>
#include <string>

namespace KavoTest
{

// A fresh folder below the system's temporary folder standing in for the user-data folder;
// removed with everything in it.
class TempUserFolder
{
public:
    TempUserFolder()
        : path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-user-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path);
    }
    // A copy would delete the same folder a second time, and too early for the other owner.
    TempUserFolder(const TempUserFolder&) = delete;
    TempUserFolder& operator=(const TempUserFolder&) = delete;
    ~TempUserFolder()
    {
        // The overload with an error code does not throw, which a destructor must not do.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path, ignored);
    }

    const boost::filesystem::path& Path() const { return path; }
    std::wstring WidePath(const std::string& name) const { return (path / name).wstring(); }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        const boost::filesystem::path file = path / name;
        // The name may contain subfolders, which are created first.
        boost::filesystem::create_directories(file.parent_path());
        boost::filesystem::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    std::string ReadFile(const std::string& name) const
    {
        boost::filesystem::ifstream in(path / name, std::ios::binary);
        // A missing file reads as an empty string; use Exists to tell the two apart.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) const { return boost::filesystem::exists(path / name); }

private:
    boost::filesystem::path path;
};

} // namespace KavoTest
