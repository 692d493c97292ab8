/*
 * Runs the in-game console: a band of output rows, a command line with history and suggestions,
 * and a notice mode that shows the output without the command line. Key presses reach
 * OnCommandLineKey, which recalls history, edits the line, drives the suggestion list or passes
 * the text to Execute, which echoes it and runs it as Lua. Output and logged errors meet in
 * AddLine, which stores them as lines and makes text objects for them only while the band is
 * visible. The constructor builds the parts in a fixed order, since later ones use the line height
 * and the command line made earlier.
 */
#include "Kavo/application/Console.h"

#include "Kavo/application/DesktopServices.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/IFont.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <unordered_map>

namespace Kavo
{

namespace
{

const char* const CommandLineModel = "Console/CommandLineText";
const char* const LineModel = "Common/Texts/System";
const char* const FilledModel = "Common/Empty/ObjectWithSprite";
const std::uint32_t BandColor = 0xFF222222u;
const std::uint32_t SelectionColor = 0xFF3C3C5Au;
const std::uint32_t MatchColor = 0xFFFFFF44u;
const float BandAlpha = 0.7f;
const float LeftMargin = 15;
const float OutputMargin = 2;
// Room left and right of the suggestions on their backdrop.
const float SuggestionPadding = 6;

std::wstring DevFile(const boost::filesystem::path& folder, const char* name)
{
    // Without a user data folder the path is empty, rather than a "Dev" path relative to the
    // working directory.
    return folder.empty() ? std::wstring() : Utf8ToWide((folder / "Dev" / name).generic_string());
}

Components::Transform& TransformOf(Object& object)
{
    // The component is added on first use, so callers can position a fresh object at once. The
    // reference is valid only while the object keeps that component.
    if (Components::Transform* transform = object.GetTransform())
        return *transform;
    return *object.AddComponent<Components::Transform>("Transform");
}

boost::shared_ptr<Text> MakeLineText()
{
    // With left and middle alignment, the position of a line is the left end of its centre line,
    // which is why callers place rows at half a line height.
    boost::shared_ptr<Text> text = CreateObject<Text>(std::string(LineModel));
    TransformOf(*text);
    text->SetHorizontalAlignment(Text::ALIGN_LEFT);
    text->SetVerticalAlignment(Text::ALIGN_MIDDLE);
    return text;
}

// Stretches the filled box over the rectangle whose top left corner is the position.
void PlaceFilledBox(Object& box, const Vector& position, const Vector& size)
{
    auto* render = dynamic_cast<Components::Sprite*>(box.GetRender());
    const Kavo::Sprite* sprite = render ? render->GetSprite() : nullptr;
    // A box without a usable sprite size is treated as one unit wide and high, which also avoids a
    // division by zero. For a sprite size of 8 by 8 the divisor is 16, so a box of 160 by 32 gets
    // the scale 10 by 2.
    Vector spriteSize(1, 1);
    if (sprite && sprite->GetSize().x > 0 && sprite->GetSize().y > 0)
        spriteSize = sprite->GetSize() * 2.0f; // texture pixels are half scene units
    Components::Transform& transform = TransformOf(box);
    transform.SetScale(Scale(size.x / spriteSize.x, size.y / spriteSize.y));
    // The sprite is drawn around its centre, so half the size is added to get from the top left
    // corner to the position.
    transform.SetPosition(position + size * 0.5f);
}

// A filled rectangle of the colour with its top left corner at the position.
ObjectPtr MakeFilledBox(const Vector& position, const Vector& size, std::uint32_t color)
{
    // The result may be null when the model gives no object, and callers check for that before
    // attaching it.
    ObjectPtr box = CreateObject(FilledModel, false);
    if (!box)
        return box;
    auto* render = dynamic_cast<Components::Sprite*>(box->GetRender());
    if (Kavo::Sprite* sprite = render ? render->GetSprite() : nullptr)
        sprite->SetColorTo(color);
    PlaceFilledBox(*box, position, size);
    return box;
}

} // namespace

Console::Console(GameBase& game, const boost::filesystem::path& userDataFolder)
    : game(game), history(DevFile(userDataFolder, "ConsoleCommandsHistory.xml")),
      suggestions(DevFile(userDataFolder, "ConsoleSuggestionsUsage.xml"))
{
    ScriptManager::GetInstance()->IncludeFile("Console/Specific.lua");
    consoleObject = CreateEmptyObject();
    consoleObject->AddComponent<Components::Transform>("Transform");
    // A model that is missing or of another type leaves commandLine null. The console still works
    // as an output band then, which is why the other methods test the pointer.
    commandLine = boost::dynamic_pointer_cast<GUI::TextBox>(CreateObject(CommandLineModel, false));
    if (!commandLine)
        GetLog()->WriteError(std::string("The console has no command line: \"") + CommandLineModel + "\" is not a text box");
    // The height comes from the command line's font, so this has to follow its creation, and the
    // build steps below all depend on it.
    lineHeight = GetLineHeight();
    measuringLine = MakeLineText();
    // The band holds the output rows, the command line and half a line of spare room. With 20
    // visible rows of height 14 it would be 21.5 * 14 = 301 high, and the command line would be
    // centred at 294.
    const float bandHeight = (ConsoleText::VisibleOutputLines + 1.5f) * lineHeight;
    BuildBackground(bandHeight);
    BuildOutputGrid();
    BuildCommandLine(bandHeight);
    BuildSuggestionList();
    BuildNoticeCaption(bandHeight);
    history.Load();
    // Script errors go to the log and are shown here from there, with the engine's error rows
    // that came before them.
    firstShownError = shownErrors = GetLogErrorCount();
    // The sink writes to the log first and then shows every row from shownErrors on, so a script
    // error appears once and in log order with the engine's own.
    ScriptManager::GetInstance()->SetErrorSink([this](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            GetLog()->WriteError(line);
        ShowErrorRows(shownErrors);
    });
    // This comes last because hiding touches the grid, the caption, the command line and the
    // suggestion list, which must exist by now.
    SetVisible(false);
}

Console::~Console()
{
    lifeline.Cut([] { return std::string("Console is destroyed"); });
    // The sink captures this console, so it has to be removed before the members it uses are gone.
    ScriptManager::GetInstance()->SetErrorSink(nullptr);
    if (commandLine)
    {
        // Other owners may keep the text box alive after the console, so the callbacks that
        // capture this console are cleared.
        commandLine->onTextChange.clear();
        if (auto* input = dynamic_cast<GUI::Components::TextBoxInput*>(commandLine->GetInput()))
            input->keyDownCallback.clear();
    }
    // The focus entries are compared with the command line's input, so they are released while
    // commandLine still holds it.
    ReleaseCommandLineFocus();
    consoleObject->Detach();
}

float Console::GetLineHeight() const
{
    IFont* font = commandLine && commandLine->GetTextObject() ? commandLine->GetTextObject()->GetFont() : nullptr;
    const float height = font ? font->GetLineHeight() : 0;
    // The height is used for spacing and as a box size, so a missing font or a zero height falls
    // back to 14.
    return height > 0 ? height : 14;
}

// The console keeps its size in window pixels (the game scales it by the inverse of the viewport
// scale), so the design screen is this large in its units.
Vector Console::GetScreenSize() const
{
    const GameHost* host = game.GetHost();
    // Without a host the screen counts as 1600 by 1200 at scale 1. A design size of 1600 by 1200
    // with a viewport scale of 0.5 gives 800 by 600; a scale that is not positive is ignored.
    const Vector design = host ? host->GetScreenDesignSize() : Vector(1600, 1200);
    const Vector viewport = host ? host->GetViewportScale() : Vector(1, 1);
    return viewport.x > 0 && viewport.y > 0 ? Vector(design.x * viewport.x, design.y * viewport.y) : design;
}

void Console::BuildBackground(float bandHeight)
{
    ObjectPtr background = MakeFilledBox(Vector(0, 0), Vector(GetScreenSize().x, bandHeight), BandColor);
    if (!background)
        return;
    TransformOf(*background).SetAlpha(Alpha(BandAlpha));
    background->AttachTo(consoleObject);
}

// Rows keep their size whatever they hold, lines start at the left and sit in the middle of their
// row.
void Console::BuildOutputGrid()
{
    outputGrid = CreateObject<ObjectGrid>();
    outputGrid->SetAutoResize(false);
    outputGrid->SetCellsAutoSize(false);
    // AddLine passes this same cell width to the output when it adds text, so the margin left here
    // also governs how long a line may get.
    outputGrid->SetCellDefaultSize(Vector(GetScreenSize().x - 2 * OutputMargin, lineHeight));
    outputGrid->SetDefaultHorisontalJustify(HorisontalJustifyLeft);
    outputGrid->Init(1, static_cast<std::uint32_t>(ConsoleText::VisibleOutputLines));
    outputGrid->GetTransform()->SetPosition(Vector(OutputMargin, OutputMargin));
    outputGrid->AttachTo(consoleObject);
}

void Console::BuildCommandLine(float bandHeight)
{
    if (!commandLine)
        return;
    commandLine->GetTransform()->SetPosition(Vector(LeftMargin, bandHeight - lineHeight * 0.5f));
    commandLine->AttachTo(consoleObject);
    // The validators capture the game and not the console. The destructor does not remove them, so
    // they must not depend on this object.
    GameBase* owner = &game;
    // The console's toggle key never types, nor does Control+Space.
    commandLine->AddTextValidator([](const std::wstring& text, int) { return text.find(L'`') == std::wstring::npos; });
    commandLine->AddTextValidator([owner](const std::wstring& text, int at) {
        // The index is checked against the text before it is used, since it may be negative or lie
        // at the end. Only a space at that index is refused, so other spaces in the line stay
        // valid while Control is held.
        const bool space = at >= 0 && static_cast<std::size_t>(at) < text.size() && text[static_cast<std::size_t>(at)] == L' ';
        return !(space && owner->IsKeyDown(KeyCode::Control));
    });
    if (auto* input = dynamic_cast<GUI::Components::TextBoxInput*>(commandLine->GetInput()))
        input->keyDownCallback = [this](KeyCode::Type key) { OnCommandLineKey(key); };
    // Each change of the text rebuilds the suggestions, so the list cannot stay open for text that
    // is gone.
    commandLine->onTextChange = [this](const std::wstring&) { UpdateSuggestions(); };
    if (const boost::shared_ptr<Text>& caption = commandLine->GetTextObject())
    {
        // What is typed is drawn as it is: a "[" opens no colour tag.
        caption->SetIgnoreCustomModifiers(true);
        // Using the caption's own model gives the prompt the same font and look as the typed text.
        prompt = CreateObject<Text>(caption->GetModel().GetPath());
        prompt->SetWideText(L">");
        const float width = GetSizeWithChildren(prompt).x;
        TransformOf(*prompt).SetPosition(Vector(-width - 3, 0));
        prompt->AttachTo(commandLine);
        // The prompt stays inside the band.
        Components::Transform* lineTransform = commandLine->GetTransform();
        const Vector position = lineTransform->GetPosition();
        // The prompt starts width + 3 to the left of the line, so the line needs at least width +
        // 6. With a width of 12, the line moves from 15 to 18 and the prompt begins at 18 - 15 =
        // 3.
        lineTransform->SetPosition(Vector(std::max(position.x, width + 6), position.y));
    }
}

void Console::BuildSuggestionList()
{
    // The list is built once and then shown or hidden through its alpha. Its boxes start one unit
    // wide, because FitSuggestionList sizes them for the rows of each showing.
    suggestionList = CreateEmptyObject();
    suggestionList->AddComponent<Components::Transform>("Transform");
    suggestionList->GetTransform()->SetPosition(Vector(0, lineHeight * 0.5f));
    suggestionList->GetTransform()->SetAlpha(Alpha(0.0f));
    // Drawn in this order: the backdrop, the selection bar, the rows.
    suggestionBackdrop = MakeFilledBox(Vector(0, 0), Vector(1, lineHeight), BandColor);
    if (suggestionBackdrop)
        suggestionBackdrop->AttachTo(suggestionList);
    suggestionSelection = MakeFilledBox(Vector(0, 0), Vector(1, lineHeight), SelectionColor);
    if (suggestionSelection)
        suggestionSelection->AttachTo(suggestionList);
    for (std::size_t row = 0; row < SuggestionRows; ++row)
    {
        boost::shared_ptr<Text> text = MakeLineText();
        // Rows are placed by their centre line: with a line height of 14, row 2 sits at 14 * 2.5 =
        // 35.
        text->GetTransform()->SetPosition(Vector(0, lineHeight * (row + 0.5f)));
        text->AttachTo(suggestionList);
        suggestionTexts.push_back(text);
    }
    // Hanging from the cursor object makes the list follow the text cursor. The command line and
    // then the console object stand in for it when it is absent.
    ObjectPtr anchor = commandLine ? commandLine->GetCursorObject() : ObjectPtr();
    if (!anchor)
        anchor = commandLine ? ObjectPtr(commandLine) : consoleObject;
    suggestionList->AttachTo(anchor);
}

bool Console::IsVisible() const
{
    // The alpha is the only record of visibility, so a console shown as a notice counts as visible
    // too.
    const Components::Transform* transform = consoleObject->GetTransform();
    return transform && float(transform->GetAlpha()) > 0;
}

void Console::SetVisible(bool visible)
{
    // The notice is closed first, so either call leaves notice mode and its caption does not
    // overlap the command line.
    noticeInput.Close();
    ShowNoticeCaption(false);
    ShowBand(visible);
    ShowCommandLine(visible);
    consoleObject->pipes.input.Set(visible);
}

// Nothing of the notice takes the mouse: its input (TakeNoticeInput) comes before any hit test.
void Console::ShowAsNotice()
{
    // Hiding the command line also gives up its keyboard focus and closes the suggestions before
    // the notice starts to take input.
    ShowCommandLine(false);
    consoleObject->pipes.input.Set(false);
    ShowBand(true);
    ShowNoticeCaption(true);
    noticeInput.Open();
}

bool Console::TakeNoticeInput(const InputEvent& event)
{
    // Take may close the notice itself, so the state from before is needed to tell the closing
    // event from one that arrives when no notice is open. The whole console is hidden at that
    // moment.
    const bool wasOpen = noticeInput.IsOpen();
    const bool taken = noticeInput.Take(event);
    if (wasOpen && !noticeInput.IsOpen())
        SetVisible(false);
    return taken;
}

void Console::ShowBand(bool shown)
{
    // The alpha is set before the new lines are made, because ShowOutputLine asks IsVisible and
    // would switch off the characters of lines added to a band that is still hidden.
    consoleObject->GetTransform()->SetAlpha(Alpha(shown ? 1.0f : 0.0f));
    if (shown)
        ShowNewLines();
    EnableOutputCharacters(shown);
}

void Console::ShowCommandLine(bool shown)
{
    if (commandLine)
    {
        commandLine->SetVisible(shown);
        // The input is enabled before it gets the focus below, and disabled on hiding so that it
        // takes no keys.
        if (Components::Input* input = commandLine->GetInput())
            input->enabled.Set(shown);
    }
    if (prompt)
        prompt->GetTransform()->SetAlpha(Alpha(shown ? 1.0f : 0.0f));
    if (shown)
        FocusCommandLine();
    else
    {
        ReleaseCommandLineFocus();
        HideSuggestions();
    }
}

void Console::BuildNoticeCaption(float bandHeight)
{
    noticeCaption = MakeLineText();
    noticeCaption->SetWideText(L"Click or press a key to close");
    noticeCaption->GetTransform()->SetPosition(Vector(LeftMargin, bandHeight - lineHeight * 0.5f));
    noticeCaption->AttachTo(consoleObject);
}

void Console::ShowNoticeCaption(bool shown)
{
    noticeCaption->GetTransform()->SetAlpha(Alpha(shown ? 1.0f : 0.0f));
    noticeCaption->SetCharactersEnabled(shown);
}

void Console::FocusCommandLine()
{
    Components::Input* input = commandLine ? commandLine->GetInput() : nullptr;
    // Key presses and typed characters are separate focus entries, and both have to point at the
    // command line. Without one, both are set to null.
    game.SetFocusedInputComponent(InputEventType::KeyDown, input);
    game.SetFocusedInputComponent(InputEventType::Character, input);
}

// Only the entries that the command line holds: a focus taken by another component stays there.
void Console::ReleaseCommandLineFocus()
{
    Components::Input* input = commandLine ? commandLine->GetInput() : nullptr;
    if (!input)
        return;
    for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
        if (game.GetFocusedInputComponent(type) == input)
            game.SetFocusedInputComponent(type, nullptr);
}

void Console::Print(const std::string& utf8)
{
    AddLine(Utf8ToWide(utf8));
}

// A hidden console only keeps the lines: they get texts when it is shown.
void Console::AddLine(const std::wstring& text)
{
    // The width cache has to match the current font before AddText asks for character widths.
    MeasureWith(*measuringLine);
    const std::size_t added = output.AddText(text, outputGrid->GetCellDefaultSize().x,
                                             [this](wchar_t character) { return GetCharacterWidth(character); });
    // Lines beyond the visible count would scroll out at once, so the counter stops there. With 20
    // visible rows, 15 lines waiting and 10 added, it becomes 20.
    unshownLines = std::min(unshownLines + added, ConsoleText::VisibleOutputLines);
    if (IsVisible())
        ShowNewLines();
}

// Only the lines that stay in view get texts.
void Console::ShowNewLines()
{
    const std::deque<std::wstring>& lines = output.GetLines();
    const std::size_t shown = std::min(unshownLines, lines.size());
    unshownLines = 0;
    // The waiting lines are the newest ones, so the loop starts that many from the end and goes
    // forward to keep their order.
    for (std::size_t i = lines.size() - shown; i < lines.size(); ++i)
    {
        boost::shared_ptr<Text> line = MakeLineText();
        // Output is shown literally, so mark-up in it is escaped for display while the stored line
        // stays as it was.
        line->SetWideText(ConsoleText::EscapeMarkUp(lines[i]));
        ShowOutputLine(line);
    }
}

// The widths are kept from line to line while the output's font and tracking stay the same.
void Console::MeasureWith(const Text& line)
{
    const std::shared_ptr<IFont> font = game.GetFont(line.GetFontName());
    // A missing font and an expired pointer both compare as null, so the expired test is needed to
    // reach the reset in that case.
    if (font == measuredFont.lock() && line.GetTracking() == measuredTracking && !measuredFont.expired())
        return;
    measuredFont = font;
    measuredTracking = line.GetTracking();
    characterWidths.clear();
}

// What the layout adds for the character: its advance and the tracking, nothing for a code the font
// lacks.
float Console::GetCharacterWidth(wchar_t character)
{
    const auto known = characterWidths.find(character);
    if (known != characterWidths.end())
        return known->second;
    const std::shared_ptr<IFont> font = measuredFont.lock();
    float width = 0;
    // The range is checked before the cast to 16 bits, since a wider character would otherwise be
    // cut to the code of a different one. A width of zero is cached as well, so an absent
    // character is looked up only once.
    if (font && character >= 0 && character <= 0xFFFF && font->HasCharacter(static_cast<std::uint16_t>(character)))
        width = static_cast<float>(font->GetCharacter(static_cast<std::uint16_t>(character)).advance) + measuredTracking;
    characterWidths.emplace(character, width);
    return width;
}

// A full grid moves its rows up: the top row goes with its line, a fresh one comes at the bottom.
// Rows keep their size whatever they hold, so the line is placed in its row without being measured.
void Console::ShowOutputLine(const boost::shared_ptr<Text>& line)
{
    if (!IsVisible())
        line->SetCharactersEnabled(false);
    // The row count stops at the visible maximum, so filledOutputRows - 1 is the bottom row once
    // the grid is full and the next free row before that.
    if (filledOutputRows == ConsoleText::VisibleOutputLines)
    {
        outputGrid->DeleteRow(0);
        outputGrid->AppendRow(false);
    }
    else
        ++filledOutputRows;
    if (const ObjectGridCellPtr cell = outputGrid->GetOrCreateCell(0, static_cast<std::uint32_t>(filledOutputRows - 1)))
    {
        line->AttachTo(cell);
        cell->PlaceObject(line);
    }
}

// A hidden console draws none of its output's characters.
void Console::EnableOutputCharacters(bool enabled)
{
    for (std::size_t row = 0; row < filledOutputRows; ++row)
        if (const boost::shared_ptr<Text> line = GetOutputRowText(row))
            line->SetCharactersEnabled(enabled);
}

void Console::ShowErrorRows(std::size_t first)
{
    // The marks bound the rows already shown, from firstShownError up to but not including
    // shownErrors. If both are 10 and the log holds 13, a call with 10 adds rows 10 to 12. A later
    // call with 4 then adds only rows 4 to 9, and nothing appears twice.
    const std::size_t end = GetLogErrorCount();
    std::vector<std::string> rows;
    if (first < firstShownError)
        rows = GetLogErrorRows(first, firstShownError);
    for (std::string& row : GetLogErrorRows(std::max(first, shownErrors), end))
        rows.push_back(std::move(row));
    firstShownError = std::min(first, firstShownError);
    shownErrors = std::max(shownErrors, end);
    for (const std::string& row : rows)
        AddLine(Utf8ToWide(row));
}

void Console::Execute(const std::string& line)
{
    // The line is echoed before it runs, so its own output and errors follow it. A line that
    // yields no command is only echoed.
    AddLine(Utf8ToWide(line));
    const std::string command = ConsoleText::MakeCommand(line);
    if (!command.empty())
        ScriptManager::GetInstance()->RunString(command);
}

std::string Console::GetLineUtf8() const
{
    return commandLine ? WideToUtf8(commandLine->GetWideText()) : std::string();
}

bool Console::IsControlDown() const
{
    return game.IsKeyDown(KeyCode::Control);
}

bool Console::IsShiftDown() const
{
    return game.IsKeyDown(KeyCode::Shift);
}

void Console::OnCommandLineKey(KeyCode::Type key)
{
    if (!commandLine)
        return;
    // The command line may be released by what a command runs: keep it for this key.
    const boost::shared_ptr<GUI::TextBox> line = commandLine;
    // While suggestions are shown, Enter falls through to the list below and accepts the selected
    // one instead of running the line.
    if (key == KeyCode::Enter && !suggestionsShown && !line->GetWideText().empty())
    {
        // A line of blanks trims to nothing: it leaves the history and commandToRepeat alone, but
        // still goes to Execute and is echoed as empty.
        const std::string text = ConsoleText::Trim(GetLineUtf8());
        if (!text.empty())
        {
            history.Add(text);
            commandToRepeat = text;
        }
        // The line is emptied before the command runs, so the command finds it clear and may set
        // it anew. Hiding the suggestions afterwards closes any list that the change of text
        // opened.
        line->SetWideText(std::wstring());
        HideSuggestions();
        Execute(text);
        return;
    }
    if (key == KeyCode::Left || key == KeyCode::Right)
    {
        // Suggestions are computed for a cursor position, so moving the cursor makes the shown
        // ones stale.
        HideSuggestions();
        if (IsControlDown())
            JumpWord(key);
        return;
    }
    // Up and Down belong to the history only while no list is open. The early return matters
    // because RecallHistory may open a list, and the same key would then also move its selection.
    if ((key == KeyCode::Up || key == KeyCode::Down) && !suggestionsShown && RecallHistory(key))
        return;
    const bool control = IsControlDown();
    if (control && key == KeyCode::Space)
        UpdateSuggestions();
    else if (control && (key == KeyCode::C || key == KeyCode::Insert))
        Copy();
    else if ((control && key == KeyCode::V) || (IsShiftDown() && key == KeyCode::Insert))
        Paste();
    if (suggestionsShown)
    {
        // The selection moves before the list handles the key. Each of the two ignores keys it has
        // no use for, so plain typing passes through both.
        MoveSelection(key);
        OnSuggestionListKey(key);
    }
}

void Console::JumpWord(KeyCode::Type key)
{
    const std::wstring text = commandLine->GetWideText();
    // A negative cursor position is treated as the start, so the conversion to an unsigned index
    // cannot wrap. A jump left at the start or right at the end does nothing.
    const int cursor = std::max(0, commandLine->GetCursorPosition());
    const std::size_t at = static_cast<std::size_t>(cursor);
    if (key == KeyCode::Left && cursor > 0)
        commandLine->SetCursorPosition(static_cast<int>(ConsoleText::JumpWordLeft(text, at)));
    else if (key == KeyCode::Right && at < text.size())
        commandLine->SetCursorPosition(static_cast<int>(ConsoleText::JumpWordRight(text, at)));
}

bool Console::RecallHistory(KeyCode::Type key)
{
    std::string command;
    // When the history has nothing to give, the line stays as typed and the key goes on to the
    // rest of OnCommandLineKey.
    if (!history.Recall(key == KeyCode::Up, command))
        return false;
    const std::wstring text = Utf8ToWide(command);
    commandLine->SetWideText(text);
    // The cursor counts wide characters, so the length is taken from the converted text: an
    // accented letter may be two bytes in UTF-8 but one position here.
    commandLine->SetCursorPosition(static_cast<int>(text.size()));
    UpdateSuggestions();
    return true;
}

void Console::Copy()
{
    const std::wstring text = commandLine->GetWideText();
    // The whole line is copied, and an empty line leaves the clipboard's content in place.
    if (!text.empty())
        SetClipboardText(text);
}

// The clipboard's text goes in whole, as wide characters at the cursor.
void Console::Paste()
{
    const std::wstring pasted = GetClipboardText();
    if (pasted.empty())
        return;
    const int before = commandLine->GetCursorPosition();
    std::size_t cursor = static_cast<std::size_t>(std::max(0, before));
    const std::wstring text = ConsoleText::PasteIntoLine(commandLine->GetWideText(), cursor, pasted);
    // The text box takes the cursor's move as a step from its old position. If pasting moves the
    // cursor from 3 to 7, the step is 4.
    commandLine->SetTextAndMoveCursor(text, static_cast<int>(cursor) - before);
}

void Console::UpdateSuggestions()
{
    // Hiding first means that a line without matches, or a missing command line, ends with the
    // list closed.
    HideSuggestions();
    if (!commandLine)
        return;
    ScriptManager* scripts = ScriptManager::GetInstance();
    const ConsoleText::Words rows = suggestions.Update(GetLineUtf8(), commandLine->GetCursorPosition(),
                                                       scripts->GetLuaState(), scripts->GetStorage());
    if (!rows.empty())
        ShowSuggestions(rows, suggestions.GetTypedPart());
}

void Console::ShowSuggestions(const ConsoleText::Words& rows, const std::string& typed)
{
    // The number of rows is limited by the text objects built in advance; further suggestions are
    // dropped.
    const std::size_t count = std::min(rows.size(), suggestionTexts.size());
    suggestionRows.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
    // The loop covers every text object and not just the filled ones, so rows left from a longer
    // list are blanked.
    for (std::size_t row = 0; row < suggestionTexts.size(); ++row)
    {
        const boost::shared_ptr<Text>& text = suggestionTexts[row];
        text->SetWideText(row < count ? ConsoleText::EscapeMarkUp(Utf8ToWide(suggestionRows[row])) : std::wstring());
        if (row >= count)
            continue;
        // Setting the text comes first, as the colours go onto its character sprites. An index
        // past the last character is skipped, as is a character without a sprite.
        for (std::size_t index : ConsoleText::GetMatchedCharacters(suggestionRows[row], typed))
            if (index < text->GetCharacterCount())
                if (Components::Sprite* character = text->GetCharacter(static_cast<std::uint32_t>(index)))
                    character->GetSprite()->SetColorTo(MatchColor);
    }
    selectedSuggestion = 0;
    suggestionsShown = true;
    suggestionList->GetTransform()->SetAlpha(Alpha(1.0f));
    FitSuggestionList();
    // With no key the selection stays on the first row and only the bar is moved to it. This
    // follows the fitting, whose left edge the bar keeps.
    MoveSelection(KeyCode::None);
}

// The backdrop and the selection bar span the widest row shown, with some room either side. The
// list hangs below the text cursor, moved left so that it ends inside the band and put above the
// command line when there is no room for it below.
void Console::FitSuggestionList()
{
    float width = 0;
    for (std::size_t row = 0; row < suggestionRows.size(); ++row)
        width = std::max(width, suggestionTexts[row]->GetTextSize().x);
    width += 2 * SuggestionPadding;
    const float height = lineHeight * static_cast<float>(suggestionRows.size());
    if (suggestionBackdrop)
        PlaceFilledBox(*suggestionBackdrop, Vector(-SuggestionPadding, 0), Vector(width, height));
    if (suggestionSelection)
        PlaceFilledBox(*suggestionSelection, Vector(-SuggestionPadding, 0), Vector(width, lineHeight));

    const Object* anchor = suggestionList->GetParentPointer();
    const Components::Transform* anchorTransform = anchor ? anchor->GetTransform() : nullptr;
    if (!anchorTransform)
        return;
    // The anchor's global position is converted to the console's own units, so that it can be
    // compared with GetScreenSize.
    Vector cursor = anchorTransform->GetGlobalPosition();
    consoleObject->GetTransform()->ToLocal(cursor);
    const Vector screen = GetScreenSize();
    const float overflow = cursor.x + width - SuggestionPadding - screen.x;
    // The shift is limited so that the list's left edge does not go below 0. On a screen 1600
    // wide, with the cursor at 1500 and a width of 200, the overflow is 1500 + 200 - 6 - 1600 =
    // 94; moved left by that, the list spans 1400 to 1600.
    const float left = std::max(0.0f, std::min(overflow, cursor.x - SuggestionPadding));
    const float below = lineHeight * 0.5f;
    // In the upper half of the screen the list goes below even when it is too tall, since there is
    // less room above. Placed above, its bottom edge is half a line over the cursor.
    const bool fitsBelow = cursor.y + below + height <= screen.y || cursor.y < screen.y * 0.5f;
    suggestionList->GetTransform()->SetPosition(Vector(-left, fitsBelow ? below : -below - height));
}

void Console::HideSuggestions()
{
    // A hidden list has no rows and a selection of -1, which MoveSelection and OnSuggestionListKey
    // rely on to do nothing. The pointer is tested because the text callback is set before the
    // list is built.
    suggestionsShown = false;
    suggestionRows.clear();
    selectedSuggestion = -1;
    if (suggestionList)
        suggestionList->GetTransform()->SetAlpha(Alpha(0.0f));
}

// Up, Down, Home and End move the selection within the rows; the bar follows it.
void Console::MoveSelection(KeyCode::Type key)
{
    const int last = static_cast<int>(suggestionRows.size()) - 1;
    if (last < 0)
        return;
    // The selection stops at both ends and does not wrap round. Any other key leaves it where it
    // is, but the bar is still placed.
    if (key == KeyCode::Up)
        selectedSuggestion = std::max(0, selectedSuggestion - 1);
    else if (key == KeyCode::Down)
        selectedSuggestion = std::min(last, selectedSuggestion + 1);
    else if (key == KeyCode::Home)
        selectedSuggestion = 0;
    else if (key == KeyCode::End)
        selectedSuggestion = last;
    if (suggestionSelection)
        if (Components::Transform* transform = suggestionSelection->GetTransform())
            transform->SetPosition(Vector(transform->GetPosition().x, lineHeight * (selectedSuggestion + 0.5f)));
}

void Console::OnSuggestionListKey(KeyCode::Type key)
{
    if (!suggestionsShown || suggestionRows.empty())
        return;
    if (key == KeyCode::Escape)
    {
        HideSuggestions();
        // Escape closes only the list and leaves the typed text alone, with the focus back on the
        // command line.
        FocusCommandLine();
    }
    else if (key == KeyCode::Tab || key == KeyCode::Enter)
        AcceptSuggestion();
}

void Console::AcceptSuggestion()
{
    // The selection is copied because changing the text below may rebuild suggestionRows. The
    // caller has checked that there are rows, so the index is valid once -1 is raised to 0.
    const std::string selection = suggestionRows.at(static_cast<std::size_t>(std::max(0, selectedSuggestion)));
    int step = 0;
    const std::string completed = suggestions.Accept(GetLineUtf8(), commandLine->GetCursorPosition(), selection, step);
    commandLine->SetTextAndMoveCursor(Utf8ToWide(completed), step);
    // Setting the completed text can open a new list through the text callback, so the list is
    // hidden after it and not before.
    HideSuggestions();
    FocusCommandLine();
}

boost::shared_ptr<Text> Console::GetSuggestionRowText(std::size_t row) const
{
    return row < suggestionTexts.size() ? suggestionTexts[row] : boost::shared_ptr<Text>();
}

boost::shared_ptr<Text> Console::GetOutputRowText(std::size_t row) const
{
    // Rows not yet filled are turned away here, so that a mere query does not create grid cells.
    if (row >= filledOutputRows)
        return {};
    const ObjectGridCellPtr cell = outputGrid->GetOrCreateCell(0, static_cast<std::uint32_t>(row));
    const Object::Children* objects = cell ? cell->GetObjects() : nullptr;
    return objects && !objects->empty() ? boost::dynamic_pointer_cast<Text>(objects->front()) : nullptr;
}

} // namespace Kavo
