#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kavo
{

// The text work of the developer console: splitting and rewriting command lines, the paste into
// the command line, the output lines' clean-up, and matching, ranking and completing suggestions.
namespace ConsoleText
{

using Words = std::vector<std::string>;
using UsageMap = std::map<std::string, std::uint32_t>;

// The console keeps this many output lines; older ones are dropped.
constexpr std::size_t MaxOutputLines = 100;
// Rows the output shows, the newest at the bottom.
constexpr std::size_t VisibleOutputLines = 10;
// Commands kept in the history file.
constexpr std::size_t MaxStoredCommands = 100;

// Words separated by spaces; a double-quoted argument that follows a space stays one word, with
// its quotes. Two spaces give an empty word.
Words SplitArguments(const std::string& line);
// The index of the word that holds the position (a character index into the joined line), or -1.
int GetWordIndexAt(const Words& words, int position);
// The Lua the console runs for a typed line: a line with "=" outside strings, or ending with ")",
// stands as it is; "f 1 2" becomes "f(1, 2)". An empty line gives "".
std::string MakeCommand(const std::string& line);
// True when the line has an "=" outside its quoted strings ('...' or "...").
bool HasAssignment(const std::string& line);

// Leading and trailing white space removed.
std::string Trim(const std::string& text);
// An output line as shown: "" becomes " ", a tab four spaces.
std::wstring CleanOutputLine(const std::wstring& text);
// The output lines of a printed text: one per line end ("\n", "\r\n" or "\r"), each cleaned.
std::vector<std::wstring> SplitPrintedText(const std::wstring& text);
// The width a character takes in a row.
using CharacterWidth = std::function<float(wchar_t)>;
// The line in pieces no wider than the width: each breaks at its last space that fits (the space
// goes), or after the last character that fits when no space does. A piece holds at least one
// character, so a character wider than the row still shows.
std::vector<std::wstring> WrapOutputLine(const std::wstring& line, float width, const CharacterWidth& widthOf);
// The line as a Text lays it out character for character: every "[" (which would open a tag) and
// every backslash (which with "n" would break the row) is written as a character tag. The line is
// cut first where what it becomes would pass Text::MaxCharacters: the characters beyond are left
// out whole, never a tag in part.
std::wstring EscapeMarkUp(const std::wstring& line);
// The line with the pasted text inserted at the cursor (a character index, clamped to the line);
// the cursor moves to the end of the insertion. The line keeps at most Text::MaxCharacters, as the
// command line does: the paste's end is left out, never the end of the line.
std::wstring PasteIntoLine(const std::wstring& line, std::size_t& cursor, const std::wstring& pasted);

// The cursor after a word jump from the cursor (Control with Left or Right, once the text box has
// moved it by one character); separators are " ", ".", ":" and "(".
std::size_t JumpWordLeft(const std::wstring& line, std::size_t cursor);
std::size_t JumpWordRight(const std::wstring& line, std::size_t cursor);

// Case-insensitive subsequence match of the typed text (lower case) in the candidate: the number
// of candidate characters skipped after the first match, or -1 when it does not match.
int MatchSuggestion(const std::string& typed, const std::string& candidate);
// The indices of the row's characters that match the typed text.
std::vector<std::size_t> GetMatchedCharacters(const std::string& row, const std::string& typed);
// Completes the word with the selection (after its last "." or ":", else in its place); returns
// the change in length.
int CompleteWord(std::string& word, const std::string& selection);
// The word the suggestions are for: empty after a space, else the word at the cursor.
std::string GetWordAtCursor(const std::string& lowerLine, int cursor);
// The typed part of a word: what follows its last "." or ":".
std::string GetTypedPart(const std::string& word);
// The candidates that match the typed part, ranked: those used before by use count (most first,
// among equal counts the later match first), then the others by (score, text).
Words RankSuggestions(const std::string& typed, const Words& candidates, const UsageMap& usage);

} // namespace ConsoleText
} // namespace Kavo
