#pragma once

#include <map>
#include <string>

namespace Kavo
{

// The user-visible texts of one language by alias, read from text files of the mounted packages.
// In a text file every child element of the root with an "alias" attribute and an attribute named
// like the language code holds one text; files added later override earlier ones.
class Localization
{
public:
    explicit Localization(const std::string& code);

    // Merges the texts of the file; a missing or malformed file is reported and adds nothing.
    void AddText(const std::string& path);

    // The text of the alias; for a missing alias "#" + alias, with an error row every time.
    std::wstring GetText(const std::string& alias) const;
    std::string GetWord(const std::string& alias) const;
    bool HasWord(const std::string& alias) const;
    const std::string& GetCode() const { return code; }

private:
    std::string code;
    std::map<std::string, std::wstring> texts;
};

} // namespace Kavo
