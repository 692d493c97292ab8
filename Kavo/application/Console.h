#pragma once

#include "Kavo/application/ConsoleHistory.h"
#include "Kavo/application/ConsoleNoticeInput.h"
#include "Kavo/application/ConsoleOutput.h"
#include "Kavo/application/ConsoleSuggestions.h"
#include "Kavo/application/KeyCode.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/ObjectGrid.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kavo
{

class GameBase;
class IFont;
class InputEvent;
class Text;

namespace GUI
{
class TextBox;
}

// The in-game Lua console for developers: a dark band along the top of the design area with the
// last output lines and a one-line command editor behind a ">" prompt. Typed lines run as Lua; the
// script host's errors, with the log's error rows written since the last shown one, are printed
// here while the console lives. Up and Down walk the command
// history (kept in "Dev/ConsoleCommandsHistory.xml" of the user-data folder); while typing, a list
// of Lua names and model paths opens under the text cursor (Up/Down choose, Tab or Enter complete,
// Escape closes it). Control+C / Control+Insert copy the line, Control+V / Shift+Insert paste.
// Shown as a notice (ShowAsNotice) it has no command line, says how to close it, and the first
// click or key closes it.
//
// It needs the models "Console/CommandLineText", "Common/Texts/System" and
// "Common/Empty/ObjectWithSprite" (data/); GameBase makes one when they are there.
class Console
{
public:
    // Rows of the suggestion list.
    static constexpr std::size_t SuggestionRows = 20;

    // Files go to "Dev/" under the user-data folder; an empty folder keeps nothing across runs.
    Console(GameBase& game, const boost::filesystem::path& userDataFolder);
    virtual ~Console();

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The object every console object hangs below; the game attaches it.
    const ObjectPtr& GetObject() const { return consoleObject; }

    virtual bool IsVisible() const;
    // Shows or hides the band; a shown console takes the keyboard for its command line and the
    // mouse over its band, a hidden one neither (a focus it no longer holds stays where it is).
    virtual void SetVisible(bool visible);
    // Shows the band for the player to read: no command line and no focus taken, a caption saying
    // how to close it; the first mouse or key press closes it (TakeNoticeInput).
    void ShowAsNotice();
    bool IsNotice() const { return noticeInput.IsOpen(); }
    // Whether the event belongs to the notice (see ConsoleNoticeInput) and must reach nothing else;
    // the press that closes the notice hides the console.
    bool TakeNoticeInput(const InputEvent& event);
    // The caption shown under the output while the console is a notice.
    const boost::shared_ptr<Text>& GetNoticeCaption() const { return noticeCaption; }

    void Print(const std::string& utf8);
    // Prints the text: a line per line end, each wrapped to the band's width, drawn as it is
    // written (no mark-up); older lines scroll up. A shown console lays each line in view out
    // once, here; a hidden one only keeps the lines, and lays out those in view when it is shown.
    void AddLine(const std::wstring& text);
    // Prints the log's error rows from the number `first` on (GetLogErrorCount) that it has not
    // printed yet; rows written before the console was made come first.
    void ShowErrorRows(std::size_t first);
    // Echoes the line and runs it as Lua ("f 1 2" as "f(1, 2)"). An empty line runs nothing.
    void Execute(const std::string& line);
    const std::vector<std::string>& GetHistory() const { return history.GetCommands(); }
    // What Enter outside the console repeats: the last command run from the command line in this
    // run, empty before the first. The history read from the file is never run by a key alone.
    const std::string& GetCommandToRepeat() const { return commandToRepeat; }
    const ConsoleOutput& GetOutput() const { return output; }

    // The command line's key callback, after the text box has handled the key.
    void OnCommandLineKey(KeyCode::Type key);
    void UpdateSuggestions();
    void OnSuggestionListKey(KeyCode::Type key);

    const boost::shared_ptr<GUI::TextBox>& GetCommandLine() const { return commandLine; }
    bool IsSuggestionListShown() const { return suggestionsShown; }
    // The rows listed now and the selected one (-1 when none).
    const ConsoleText::Words& GetSuggestionRows() const { return suggestionRows; }
    int GetSelectedSuggestion() const { return selectedSuggestion; }
    // The shown row texts, for checking what is drawn.
    boost::shared_ptr<Text> GetSuggestionRowText(std::size_t row) const;
    // The filled box behind the listed suggestions.
    const ObjectPtr& GetSuggestionBackdrop() const { return suggestionBackdrop; }
    // The text of an output row from the top, null for a row not filled yet.
    boost::shared_ptr<Text> GetOutputRowText(std::size_t row) const;

    // The line that scripts' handles keep: the game deletes the console at its shut-down, while
    // the scene's scripts still run.
    const LifelinePtr& GetLifeline() { return lifeline.Get(); }

private:
    void BuildBackground(float bandHeight);
    void BuildCommandLine(float bandHeight);
    void BuildOutputGrid();
    void BuildSuggestionList();
    void BuildNoticeCaption(float bandHeight);
    void ShowBand(bool shown);
    void ShowCommandLine(bool shown);
    void ShowNoticeCaption(bool shown);
    void MeasureWith(const Text& line);
    float GetCharacterWidth(wchar_t character);
    void ShowNewLines();
    void ShowOutputLine(const boost::shared_ptr<Text>& line);
    void EnableOutputCharacters(bool enabled);
    void FocusCommandLine();
    void ReleaseCommandLineFocus();
    void HideSuggestions();
    void ShowSuggestions(const ConsoleText::Words& rows, const std::string& typed);
    void FitSuggestionList();
    void MoveSelection(KeyCode::Type key);
    void AcceptSuggestion();
    bool RecallHistory(KeyCode::Type key);
    void JumpWord(KeyCode::Type key);
    void Paste();
    void Copy();
    std::string GetLineUtf8() const;
    bool IsControlDown() const;
    bool IsShiftDown() const;
    float GetLineHeight() const;
    // The design screen in the console's own units.
    Vector GetScreenSize() const;

    GameBase& game;
    ObjectPtr consoleObject;
    boost::shared_ptr<GUI::TextBox> commandLine;
    boost::shared_ptr<Text> prompt;
    boost::shared_ptr<Text> noticeCaption;
    ConsoleNoticeInput noticeInput;
    ObjectPtr suggestionList;
    ObjectPtr suggestionBackdrop;
    ObjectPtr suggestionSelection;
    std::vector<boost::shared_ptr<Text>> suggestionTexts;
    ConsoleText::Words suggestionRows;
    int selectedSuggestion = -1;
    bool suggestionsShown = false;
    ConsoleOutput output;
    // The newest lines of the output that have no text in a row yet (at most a view of them).
    std::size_t unshownLines = 0;
    // A text of the output's model, whose font and tracking measure the characters for wrapping.
    boost::shared_ptr<Text> measuringLine;
    // One column of VisibleOutputLines rows, filled from the top; a row holds one line's text.
    ObjectGridPtr outputGrid;
    std::size_t filledOutputRows = 0;
    // The widths of the output font's characters, measured once each for wrapping.
    std::weak_ptr<IFont> measuredFont;
    float measuredTracking = 0;
    std::unordered_map<wchar_t, float> characterWidths;
    ConsoleHistory history;
    std::string commandToRepeat;
    ConsoleSuggestions suggestions;
    float lineHeight = 0;
    // The log's error rows printed here: those numbered from firstShownError up to shownErrors.
    std::size_t firstShownError = 0;
    std::size_t shownErrors = 0;
    LifelineAnchor lifeline;
};

} // namespace Kavo
