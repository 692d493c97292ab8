/*
 * Gives Lua the path type and file operations of Boost.Filesystem, under boost.filesystem. Thin
 * wrappers fix one signature for each call, PathClass binds those that work on a path's text, and
 * FileSystemBindings adds those that touch the disk. The disk wrappers call the Boost overloads
 * without an error code, so failures come out as exceptions.
 */
#include "Kavo/application/ApplicationBinder.h"

#include <boost/filesystem.hpp>

namespace Kavo
{

namespace
{

namespace fs = boost::filesystem;

// The path members are noexcept or overloaded; each is bound through a plain function.
std::string String(const fs::path& path) { return path.string(); }
// Uses "/" as separator, where String keeps the native form: on Windows "a\b" comes out as "a/b".
std::string GenericString(const fs::path& path) { return path.generic_string(); }
// On Windows "C:/a/b.txt" splits into the root path "C:/", made of the name "C:" and the directory
// "/", and the relative path "a/b.txt".
fs::path RootPath(const fs::path& path) { return path.root_path(); }
fs::path RootName(const fs::path& path) { return path.root_name(); }
fs::path RootDirectory(const fs::path& path) { return path.root_directory(); }
fs::path RelativePath(const fs::path& path) { return path.relative_path(); }
// The dot is included: "b.txt" gives ".txt".
fs::path Extension(const fs::path& path) { return path.extension(); }
fs::path Leaf(const fs::path& path) { return path.filename(); }
fs::path BranchPath(const fs::path& path) { return path.parent_path(); }
// Tests the path's text only; IsEmpty below looks at the file or directory on disk.
bool Empty(const fs::path& path) { return path.empty(); }
bool IsAbsolute(const fs::path& path) { return path.is_absolute(); }
bool IsRelative(const fs::path& path) { return path.is_relative(); }
bool HasRootPath(const fs::path& path) { return path.has_root_path(); }
bool HasRootName(const fs::path& path) { return path.has_root_name(); }
bool HasRootDirectory(const fs::path& path) { return path.has_root_directory(); }
bool HasRelativePath(const fs::path& path) { return path.has_relative_path(); }
bool HasLeaf(const fs::path& path) { return path.has_filename(); }
bool HasBranchPath(const fs::path& path) { return path.has_parent_path(); }
// Changes the path in place and returns that same object, not a copy. The binding's dependency
// policy therefore keeps the first argument alive as long as the result.
fs::path& ReplaceExtension(fs::path& path, const fs::path& extension) { return path.replace_extension(extension); }

// The three joins serve Lua's "/" operator, with a path on both sides or a string on either one.
// Two plain strings do not reach them.
fs::path Join(const fs::path& left, const fs::path& right) { return left / right; }
fs::path JoinString(const fs::path& left, const std::string& right) { return left / right; }
fs::path JoinToString(const std::string& left, const fs::path& right) { return fs::path(left) / right; }

bool Exists(const fs::path& path) { return fs::exists(path); }
bool IsDirectory(const fs::path& path) { return fs::is_directory(path); }
// True for a file of size zero and for a directory without entries.
bool IsEmpty(const fs::path& path) { return fs::is_empty(path); }
// Makes only the last level, so the parent must exist; false means that the directory was already
// there.
bool CreateDirectory(const fs::path& path) { return fs::create_directory(path); }
// False when there was nothing to remove. A directory that still has entries is an error here and
// needs RemoveAll.
bool Remove(const fs::path& path) { return fs::remove(path); }
// The count of removed entries is turned into a double, Lua's usual number type.
double RemoveAll(const fs::path& path) { return static_cast<double>(fs::remove_all(path)); }
// With no options given, an existing target is an error and is not overwritten.
void CopyFile(const fs::path& from, const fs::path& to) { fs::copy_file(from, to); }
void Rename(const fs::path& from, const fs::path& to) { fs::rename(from, to); }
fs::path Complete(const fs::path& path) { return fs::absolute(path); }
fs::path SystemComplete(const fs::path& path) { return fs::system_complete(path); }
// Boost remembers the current path at the first call, so later changes of directory show in
// CurrentPath but not here.
fs::path InitialPath() { return fs::initial_path(); }
fs::path CurrentPath() { return fs::current_path(); }

luabind::scope PathClass()
{
    using namespace luabind;
    // Both is_complete and is_absolute lead to the same test, so scripts may use either name.
    return class_<fs::path>("path")
        .def(constructor<>())
        .def(constructor<const std::string&>())
        .def("string", &String)
        .def("generic_string", &GenericString)
        .def("root_path", &RootPath)
        .def("root_name", &RootName)
        .def("root_directory", &RootDirectory)
        .def("relative_path", &RelativePath)
        .def("extension", &Extension)
        .def("leaf", &Leaf)
        .def("branch_path", &BranchPath)
        .def("empty", &Empty)
        .def("is_complete", &IsAbsolute)
        .def("is_absolute", &IsAbsolute)
        .def("is_relative", &IsRelative)
        .def("has_root_path", &HasRootPath)
        .def("has_root_name", &HasRootName)
        .def("has_root_directory", &HasRootDirectory)
        .def("has_relative_path", &HasRelativePath)
        .def("has_leaf", &HasLeaf)
        .def("has_branch_path", &HasBranchPath)
        .def("replace_extension", &ReplaceExtension, dependency(result, _1))
        .def("__div", &Join)
        .def("__div", &JoinString)
        .def("__div", &JoinToString);
}

} // namespace

luabind::scope FileSystemBindings()
{
    using namespace luabind;
    // The nested namespaces become nested Lua tables, so a script writes
    // boost.filesystem.exists(p).
    return namespace_("boost")[namespace_("filesystem")[
        PathClass(),
        def("exists", &Exists),
        def("is_directory", &IsDirectory),
        def("is_empty", &IsEmpty),
        def("create_directory", &CreateDirectory),
        def("remove", &Remove),
        def("remove_all", &RemoveAll),
        def("copy_file", &CopyFile),
        def("rename", &Rename),
        def("complete", &Complete),
        def("system_complete", &SystemComplete),
        def("initial_path", &InitialPath),
        def("current_path", &CurrentPath)
    ]];
}

} // namespace Kavo
