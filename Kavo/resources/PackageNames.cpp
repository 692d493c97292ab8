/*
 * Splits and normalizes names inside packages and paths on the host, working on the text alone
 * without looking at the disk. SplitAtSeparators does the raw split for the other functions, which
 * then decide what empty elements mean.
 */
#include "Kavo/resources/PackageNames.h"

#include <algorithm>

namespace Kavo
{

namespace
{

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> SplitAtSeparators(const std::string& name)
{
    std::vector<std::string> elements;
    std::string element;
    for (char c : name)
    {
        if (IsSeparator(c))
        {
            elements.push_back(element);
            element.clear();
        }
        else
            element += c;
    }
    // The last element is added even when empty: "a//b/" gives "a", "", "b", "", and an empty name
    // gives one empty element.
    elements.push_back(element);
    return elements;
}

} // namespace

bool IsNameInsideRoot(const std::string& name)
{
    if (!name.empty() && IsSeparator(name.front()))
        return false;
    const std::vector<std::string> elements = SplitAtSeparators(name);
    // Whole elements are compared, so "a/../b" is refused while "a..b" passes.
    return std::find(elements.begin(), elements.end(), "..") == elements.end();
}

std::vector<std::string> SplitPackageName(const std::string& name)
{
    std::vector<std::string> elements = SplitAtSeparators(name);
    elements.erase(std::remove_if(elements.begin(), elements.end(),
                                  [](const std::string& element) { return element.empty() || element == "."; }),
                   elements.end());
    return elements;
}

std::string NormalizeFolderPath(const std::string& name)
{
    std::string normalized = name;
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    // Just one separator goes: "a/b//" becomes "a/b/", and "/" becomes "", the root folder.
    if (!normalized.empty() && normalized.back() == '/')
        normalized.pop_back();
    return normalized;
}

boost::filesystem::path DropTrailingSeparator(const boost::filesystem::path& path)
{
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return boost::filesystem::path(text);
}

std::vector<std::string> HostPathElements(const boost::filesystem::path& path)
{
    const std::string text = path.string();
    std::vector<std::string> elements;
    // The loop below drops empty elements, so without this "/a/b" and "a/b" would compare equal.
    if (!text.empty() && IsSeparator(text.front()))
        elements.push_back("/");
    for (std::string& element : SplitAtSeparators(text))
        if (!element.empty())
            elements.push_back(std::move(element));
    return elements;
}

} // namespace Kavo
