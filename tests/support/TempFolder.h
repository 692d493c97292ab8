/*
 * Gives a test its own directory on disk and ties the directory's life to one object. Unique picks
 * a random name and the private constructor creates the folder; file names passed to the other
 * methods are relative to it, and the destructor deletes the tree.
 */
#pragma once

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <iterator>
#include <string>

namespace KavoTest
{

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    static TempFolder Unique()
    {
        return TempFolder(boost::filesystem::temp_directory_path() /
                          boost::filesystem::unique_path("kavo-test-%%%%-%%%%-%%%%"));
    }
    // The source's path is cleared so that its destructor skips the removal; otherwise the folder
    // would vanish under the new owner.
    TempFolder(TempFolder&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
    TempFolder(const TempFolder&) = delete;
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        boost::system::error_code ignored;
        if (!path.empty())
            boost::filesystem::remove_all(path, ignored);
    }

    const boost::filesystem::path& Path() const { return path; }
    std::wstring WidePath(const std::string& name) const { return (path / name).wstring(); }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        const boost::filesystem::path file = path / name;
        // Lets a name contain folders, as in "a/b.txt".
        boost::filesystem::create_directories(file.parent_path());
        boost::filesystem::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    std::string ReadFile(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string; Exists tells the two apart.
        boost::filesystem::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) const { return boost::filesystem::exists(path / name); }

private:
    explicit TempFolder(boost::filesystem::path folder) : path(std::move(folder))
    {
        boost::filesystem::create_directories(path);
    }

    boost::filesystem::path path;
};

} // namespace KavoTest
