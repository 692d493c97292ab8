#pragma once

// A light reading of the engine's C++ sources, for rules about what the engine stores: comments,
// literals and preprocessor lines are left out and braces matched, and what remains is read as
// declarations. It finds the data members of classes, the variables of namespaces and the static
// variables of functions, and every capture of every lambda. No compiler: a declaration is a
// statement whose declarator has no parameter list.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace KavoTest
{

struct StoredDeclaration
{
    enum class Kind
    {
        Member,
        Global,
        StaticLocal,
        Capture
    };

    Kind kind = Kind::Member;
    // Relative to the source root, with '/'.
    std::string file;
    int line = 0;
    // The class of a member; empty otherwise.
    std::string owner;
    // The declaration (or the capture) with its whitespace squeezed.
    std::string text;
    // A capture by copy of a named variable: the nearest declaration of that name above the
    // lambda in the file ("const luabind::object& function"), else empty.
    std::string capturedDeclaration;
};

#ifdef KAVO_TEST_DATA
// The checkout the tests were built from (in a test program, which knows its data folder).
inline boost::filesystem::path SourceRoot()
{
    return boost::filesystem::path(KAVO_TEST_DATA).parent_path().parent_path();
}
#endif

// Every .h and .cpp file under the folders (relative to the root).
std::vector<StoredDeclaration> ScanStoredDeclarations(const boost::filesystem::path& root,
                                                      const std::vector<std::string>& folders);

} // namespace KavoTest
