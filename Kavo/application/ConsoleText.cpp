/*
 * Holds the console's text rules as free functions that keep no state between calls. A typed line
 * is split into words and made into a Lua call; printed text is split at line ends, cleaned,
 * wrapped and escaped. The remaining functions move the cursor, paste, and match, rank and insert
 * suggestions. Matching expects the typed text in lower case already.
 */
#include "Kavo/application/ConsoleText.h"

#include "Kavo/render/Text.h"

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <utility>

namespace Kavo
{
namespace ConsoleText
{

namespace
{

bool IsWordSeparator(wchar_t character)
{
    return character == L' ' || character == L'.' || character == L':' || character == L'(';
}

char Lower(char character)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
}

} // namespace

// Quotes stay part of the word, so f "a b" 2 gives three words with the space kept in the second.
// Two spaces in a row between words give an empty word, while a single space at the end of the
// line gives none.
Words SplitArguments(const std::string& line)
{
    Words words;
    std::string word;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char character = line[i];
        if (character == ' ' && !inQuotes)
        {
            words.push_back(word);
            word.clear();
            continue;
        }
        word += character;
        if (character == '"' && i > 0 && line[i - 1] == ' ')
            inQuotes = true;
        else if (inQuotes && character == '"' && (i + 1 == line.size() || line[i + 1] == ' '))
            inQuotes = false;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// A word covers its characters and the space after it. For "ab" and "cd" the ends are 3 and 6, so
// position 3 gives word 0, position 4 gives word 1 and position 7 gives -1.
int GetWordIndexAt(const Words& words, int position)
{
    int end = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        end += static_cast<int>(words[i].size()) + 1;
        if (position <= end)
            return static_cast<int>(i);
    }
    return -1;
}

// Finds an equals sign outside quotes, so a comparison such as x == 1 counts too and f "a=b" does
// not. An unclosed quote hides the rest of the line.
bool HasAssignment(const std::string& line)
{
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char character = line[i];
        if (quote)
        {
            // The character after a backslash is jumped over, so an escaped quote does not end the
            // string.
            if (character == '\\')
                ++i;
            else if (character == quote)
                quote = 0;
        }
        else if (character == '"' || character == '\'')
            quote = character;
        else if (character == '=')
            return true;
    }
    return false;
}

// Expects a trimmed line, as the last character helps decide: "f(1)" is kept, whereas "f" becomes
// "f()".
std::string MakeCommand(const std::string& line)
{
    if (line.empty())
        return line;
    if (HasAssignment(line) || line.back() == ')')
        return line;
    const Words words = SplitArguments(line);
    if (words.empty())
        return {};
    std::string command = words[0] + "(";
    for (std::size_t i = 1; i < words.size(); ++i)
        command += (i > 1 ? ", " : "") + words[i];
    return command + ")";
}

std::string Trim(const std::string& text)
{
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so text of spaces alone gives an empty string.
    const auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

std::wstring CleanOutputLine(const std::wstring& text)
{
    if (text.empty())
        return L" ";
    std::wstring cleaned;
    cleaned.reserve(text.size());
    for (const wchar_t character : text)
    {
        if (character == L'\t')
            cleaned += L"    ";
        else
            cleaned += character;
    }
    return cleaned;
}

std::vector<std::wstring> SplitPrintedText(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'\n' && text[i] != L'\r')
            continue;
        lines.push_back(CleanOutputLine(text.substr(start, i - start)));
        // A carriage return and the line feed after it count as one line end; without the skip
        // they would give an extra blank line.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    // The rest is added even when empty, so the result holds at least one line.
    lines.push_back(CleanOutputLine(text.substr(start)));
    return lines;
}

// Works in one pass, keeping the width of the current piece and the width since its last space.
// With width 5 and characters 1 wide, "ab cdef" gives "ab" and "cdef", and "abcdefg" gives "abcde"
// and "fg".
std::vector<std::wstring> WrapOutputLine(const std::wstring& line, float width, const CharacterWidth& widthOf)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    std::size_t lastSpace = std::wstring::npos;
    float pieceWidth = 0;
    float widthAfterSpace = 0;
    // Spaces before the first word of a piece are its indentation, not a place to break.
    bool inWords = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const float characterWidth = widthOf(line[i]);
        // The second test lets a character wider than the row stand in a piece instead of cutting
        // off an empty one.
        if (pieceWidth + characterWidth > width && i > start)
        {
            if (line[i] == L' ')
            {
                pieces.push_back(line.substr(start, i - start));
                start = i + 1;
                pieceWidth = widthAfterSpace = 0;
                lastSpace = std::wstring::npos;
                inWords = false;
                continue;
            }
            if (lastSpace != std::wstring::npos)
            {
                pieces.push_back(line.substr(start, lastSpace - start));
                start = lastSpace + 1;
                pieceWidth = widthAfterSpace;
                inWords = start < i;
            }
            else
            {
                pieces.push_back(line.substr(start, i - start));
                start = i;
                pieceWidth = widthAfterSpace = 0;
                inWords = false;
            }
            // The old index lies before the new start; used for a later break, it would make the
            // piece length wrap.
            lastSpace = std::wstring::npos;
        }
        pieceWidth += characterWidth;
        widthAfterSpace += characterWidth;
        if (line[i] != L' ')
            inWords = true;
        else if (inWords)
        {
            lastSpace = i;
            widthAfterSpace = 0;
        }
    }
    // A break at a space that ends the line leaves no empty piece, but an empty line still gives
    // one.
    if (start < line.size() || pieces.empty())
        pieces.push_back(line.substr(start));
    return pieces;
}

std::wstring EscapeMarkUp(const std::wstring& line)
{
    static const std::wstring openingBracket = L"[custom char=91/]";
    static const std::wstring backslash = L"[custom char=92/]";
    std::wstring escaped;
    escaped.reserve(std::min(line.size(), Text::MaxCharacters));
    for (const wchar_t character : line)
    {
        const std::wstring* escape =
            character == L'[' ? &openingBracket : character == L'\\' ? &backslash : nullptr;
        // Stops before a replacement that would not fit whole, so the limit does not cut a tag in
        // half.
        if (escaped.size() + (escape ? escape->size() : 1) > Text::MaxCharacters)
            break;
        if (escape)
            escaped += *escape;
        else
            escaped += character;
    }
    return escaped;
}

std::wstring PasteIntoLine(const std::wstring& line, std::size_t& cursor, const std::wstring& pasted)
{
    cursor = std::min(cursor, line.size());
    // A line already at the limit gives room 0 instead of a wrapped unsigned difference. With room
    // for 3, pasting "hello" inserts "hel" and moves the cursor by 3.
    const std::size_t room = line.size() < Text::MaxCharacters ? Text::MaxCharacters - line.size() : 0;
    const std::size_t kept = std::min(pasted.size(), room);
    std::wstring result = line;
    result.insert(cursor, pasted, 0, kept);
    cursor += kept;
    return result;
}

std::size_t JumpWordLeft(const std::wstring& line, std::size_t cursor)
{
    if (cursor == 0)
        return 0;
    std::size_t i = std::min(cursor, line.size());
    // Without this step a separator at the cursor would be found at once and the cursor would go
    // right. In "ab.cd", 5 gives 3 and 2 gives 0.
    if (i < line.size() && IsWordSeparator(line[i]))
        --i;
    for (std::size_t j = i + 1; j-- > 0;)
        if (j < line.size() && IsWordSeparator(line[j]))
            return j + 1;
    return 0;
}

// The search includes the character at the cursor: in "ab.cd", 0 gives 3 and 3 gives 5.
std::size_t JumpWordRight(const std::wstring& line, std::size_t cursor)
{
    for (std::size_t i = cursor; i < line.size(); ++i)
        if (IsWordSeparator(line[i]))
            return i + 1;
    return line.size();
}

// Looks for the typed characters in order, with others allowed between; the result counts those
// skipped after the first match. In "print", "pr" gives 0, "pt" gives 3, and "int" gives 0 because
// leading characters are free.
int MatchSuggestion(const std::string& typed, const std::string& candidate)
{
    if (typed.empty())
        return -1;
    std::size_t matched = 0;
    int gaps = 0;
    for (const char character : candidate)
    {
        if (Lower(character) == typed[matched])
        {
            if (++matched == typed.size())
                return gaps;
        }
        else if (matched > 0)
            ++gaps;
    }
    return -1;
}

// Takes the first fitting character at each step, as MatchSuggestion does, so "pt" in "print"
// gives 0 and 4.
std::vector<std::size_t> GetMatchedCharacters(const std::string& row, const std::string& typed)
{
    std::vector<std::size_t> matched;
    for (std::size_t j = 0; j < row.size() && matched.size() < typed.size(); ++j)
        if (Lower(row[j]) == typed[matched.size()])
            matched.push_back(j);
    return matched;
}

// Keeps the word up to its last separator: "string.fo" with "format" becomes "string.format" and
// the result is 4.
int CompleteWord(std::string& word, const std::string& selection)
{
    const int before = static_cast<int>(word.size());
    const std::size_t separator = word.find_last_of(".:");
    word = separator == std::string::npos ? selection : word.substr(0, separator + 1) + selection;
    return static_cast<int>(word.size()) - before;
}

std::string GetWordAtCursor(const std::string& lowerLine, int cursor)
{
    // Just after a space no word counts as typed yet.
    if (cursor > 0 && static_cast<std::size_t>(cursor) <= lowerLine.size() && lowerLine[cursor - 1] == ' ')
        return {};
    const Words words = SplitArguments(lowerLine);
    if (words.size() == 1)
        return words[0];
    const int index = GetWordIndexAt(words, cursor);
    return index < 0 ? std::string() : words[index];
}

std::string GetTypedPart(const std::string& word)
{
    const std::size_t separator = word.find_last_of(".:");
    return separator == std::string::npos ? word : word.substr(separator + 1);
}

Words RankSuggestions(const std::string& typed, const Words& candidates, const UsageMap& usage)
{
    std::vector<std::pair<int, std::string>> matches;
    for (const std::string& candidate : candidates)
    {
        const int score = MatchSuggestion(typed, candidate);
        if (score != -1)
            matches.emplace_back(score, candidate);
    }
    // Pairs sort by gaps first and by name among equal gaps.
    std::sort(matches.begin(), matches.end());
    std::multimap<std::uint32_t, std::string> used;
    Words ranked, unused;
    for (const auto& match : matches)
    {
        const auto count = usage.find(match.second);
        if (count != usage.end())
            used.emplace(count->second, match.second);
        else
            unused.push_back(match.second);
    }
    // Walked from the highest count down, so names accepted before come ahead of unused ones
    // whatever their gaps; the unused keep the sorted order.
    for (auto entry = used.rbegin(); entry != used.rend(); ++entry)
        ranked.push_back(entry->second);
    ranked.insert(ranked.end(), unused.begin(), unused.end());
    return ranked;
}

} // namespace ConsoleText
} // namespace Kavo
