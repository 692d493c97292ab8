#include "Kavo/application/Console.h"

#include "Kavo/application/DesktopServices.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Log.h"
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
const float SuggestionWidth = 600;

std::wstring DevFile(const boost::filesystem::path& folder, const char* name)
{
    return folder.empty() ? std::wstring() : Utf8ToWide((folder / "Dev" / name).generic_string());
}

Components::Transform& TransformOf(Object& object)
{
    if (Components::Transform* transform = object.GetTransform())
        return *transform;
    return *object.AddComponent<Components::Transform>("Transform");
}

boost::shared_ptr<Text> MakeLineText()
{
    boost::shared_ptr<Text> text = CreateObject<Text>(std::string(LineModel));
    TransformOf(*text);
    text->SetHorizontalAlignment(Text::ALIGN_LEFT);
    text->SetVerticalAlignment(Text::ALIGN_MIDDLE);
    return text;
}

// A filled rectangle of the colour with its top left corner at the position.
ObjectPtr MakeFilledBox(const Vector& position, const Vector& size, std::uint32_t color)
{
    ObjectPtr box = CreateObject(FilledModel, false);
    if (!box)
        return box;
    auto* render = dynamic_cast<Components::Sprite*>(box->GetRender());
    Kavo::Sprite* sprite = render ? render->GetSprite() : nullptr;
    Vector spriteSize(1, 1);
    if (sprite)
    {
        sprite->SetColorTo(color);
        const Vector own = sprite->GetSize();
        if (own.x > 0 && own.y > 0)
            spriteSize = own * 2.0f; // texture pixels are half scene units
    }
    Components::Transform& transform = TransformOf(*box);
    transform.SetScale(Scale(size.x / spriteSize.x, size.y / spriteSize.y));
    transform.SetPosition(position + size * 0.5f);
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
    commandLine = boost::dynamic_pointer_cast<GUI::TextBox>(CreateObject(CommandLineModel, false));
    if (!commandLine)
        GetLog()->WriteError(std::string("The console has no command line: \"") + CommandLineModel + "\" is not a text box");
    lineHeight = GetLineHeight();
    const float bandHeight = (ConsoleText::VisibleOutputLines + 1.5f) * lineHeight;
    BuildBackground(game.GetHost() ? game.GetHost()->GetScreenDesignSize() : Vector(1600, 1200), bandHeight);
    BuildOutputRows();
    BuildCommandLine(bandHeight);
    BuildSuggestionList();
    history.Load();
    // Script errors are shown here and still written to the log.
    ScriptManager::GetInstance()->SetErrorSink([this](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
        {
            GetLog()->WriteError(line);
            AddLine(Utf8ToWide(line));
        }
    });
    SetVisible(false);
}

Console::~Console()
{
    lifeline.Cut([] { return std::string("Console is destroyed"); });
    ScriptManager::GetInstance()->SetErrorSink(nullptr);
    if (commandLine)
    {
        commandLine->onTextChange.clear();
        if (auto* input = dynamic_cast<GUI::Components::TextBoxInput*>(commandLine->GetInput()))
        {
            input->keyDownCallback.clear();
            for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
                if (game.GetFocusedInputComponent(type) == input)
                    game.SetFocusedInputComponent(type, nullptr);
        }
    }
    consoleObject->Detach();
}

float Console::GetLineHeight() const
{
    IFont* font = commandLine && commandLine->GetTextObject() ? commandLine->GetTextObject()->GetFont() : nullptr;
    const float height = font ? font->GetLineHeight() : 0;
    return height > 0 ? height : 14;
}

void Console::BuildBackground(const Vector& designSize, float bandHeight)
{
    ObjectPtr background = MakeFilledBox(Vector(0, 0), Vector(designSize.x, bandHeight), BandColor);
    if (!background)
        return;
    TransformOf(*background).SetAlpha(Alpha(BandAlpha));
    background->AttachTo(consoleObject);
}

void Console::BuildOutputRows()
{
    for (std::size_t row = 0; row < ConsoleText::VisibleOutputLines; ++row)
    {
        boost::shared_ptr<Text> text = MakeLineText();
        if (!text)
            continue;
        text->GetTransform()->SetPosition(Vector(2, lineHeight * (row + 0.5f) + 2));
        text->AttachTo(consoleObject);
        outputRows.push_back(text);
    }
}

void Console::BuildCommandLine(float bandHeight)
{
    if (!commandLine)
        return;
    commandLine->GetTransform()->SetPosition(Vector(LeftMargin, bandHeight - lineHeight * 0.5f));
    commandLine->AttachTo(consoleObject);
    GameBase* owner = &game;
    // The console's toggle key never types, nor does Control+Space.
    commandLine->AddTextValidator([](const std::wstring& text, int) { return text.find(L'`') == std::wstring::npos; });
    commandLine->AddTextValidator([owner](const std::wstring& text, int at) {
        const bool space = at >= 0 && static_cast<std::size_t>(at) < text.size() && text[static_cast<std::size_t>(at)] == L' ';
        return !(space && owner->IsKeyDown(KeyCode::Control));
    });
    if (auto* input = dynamic_cast<GUI::Components::TextBoxInput*>(commandLine->GetInput()))
        input->keyDownCallback = [this](KeyCode::Type key) { OnCommandLineKey(key); };
    commandLine->onTextChange = [this](const std::wstring&) { UpdateSuggestions(); };
    if (const boost::shared_ptr<Text>& caption = commandLine->GetTextObject())
    {
        prompt = CreateObject<Text>(caption->GetModel().GetPath());
        prompt->SetWideText(L">");
        const float width = GetSizeWithChildren(prompt).x;
        TransformOf(*prompt).SetPosition(Vector(-width - 3, 0));
        prompt->AttachTo(commandLine);
        // The prompt stays inside the band.
        Components::Transform* lineTransform = commandLine->GetTransform();
        const Vector position = lineTransform->GetPosition();
        lineTransform->SetPosition(Vector(std::max(position.x, width + 6), position.y));
    }
}

void Console::BuildSuggestionList()
{
    suggestionList = CreateEmptyObject();
    suggestionList->AddComponent<Components::Transform>("Transform");
    suggestionList->GetTransform()->SetPosition(Vector(0, lineHeight * 0.5f));
    suggestionList->GetTransform()->SetAlpha(Alpha(0.0f));
    suggestionSelection = MakeFilledBox(Vector(0, 0), Vector(SuggestionWidth, lineHeight), SelectionColor);
    if (suggestionSelection)
        suggestionSelection->AttachTo(suggestionList);
    for (std::size_t row = 0; row < SuggestionRows; ++row)
    {
        boost::shared_ptr<Text> text = MakeLineText();
        text->GetTransform()->SetPosition(Vector(0, lineHeight * (row + 0.5f)));
        text->AttachTo(suggestionList);
        suggestionTexts.push_back(text);
    }
    ObjectPtr anchor = commandLine ? commandLine->GetCursorObject() : ObjectPtr();
    if (!anchor)
        anchor = commandLine ? ObjectPtr(commandLine) : consoleObject;
    suggestionList->AttachTo(anchor);
}

bool Console::IsVisible() const
{
    const Components::Transform* transform = consoleObject->GetTransform();
    return transform && float(transform->GetAlpha()) > 0;
}

void Console::SetVisible(bool visible)
{
    const float alpha = visible ? 1.0f : 0.0f;
    consoleObject->GetTransform()->SetAlpha(Alpha(alpha));
    if (commandLine)
    {
        commandLine->SetVisible(visible);
        if (Components::Input* input = commandLine->GetInput())
            input->enabled.Set(visible);
    }
    if (prompt)
        prompt->GetTransform()->SetAlpha(Alpha(alpha));
    RefreshOutput();
    if (visible)
        FocusCommandLine();
    else
    {
        game.SetFocusedInputComponent(InputEventType::KeyDown, nullptr);
        game.SetFocusedInputComponent(InputEventType::Character, nullptr);
        HideSuggestions();
    }
}

void Console::FocusCommandLine()
{
    Components::Input* input = commandLine ? commandLine->GetInput() : nullptr;
    game.SetFocusedInputComponent(InputEventType::KeyDown, input);
    game.SetFocusedInputComponent(InputEventType::Character, input);
}

void Console::Print(const std::string& utf8)
{
    AddLine(Utf8ToWide(utf8));
}

void Console::AddLine(const std::wstring& text)
{
    output.AddLine(text);
    RefreshOutput();
}

void Console::RefreshOutput()
{
    const std::vector<std::wstring> lines = output.GetVisibleLines();
    const bool shown = IsVisible();
    for (std::size_t row = 0; row < outputRows.size(); ++row)
    {
        const boost::shared_ptr<Text>& text = outputRows[row];
        text->SetWideText(row < lines.size() ? lines[row] : std::wstring());
        text->SetCharactersEnabled(shown);
    }
}

void Console::Execute(const std::string& line)
{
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
    if (key == KeyCode::Enter && !suggestionsShown && !line->GetWideText().empty())
    {
        const std::string text = ConsoleText::Trim(GetLineUtf8());
        if (!text.empty())
            history.Add(text);
        line->SetWideText(std::wstring());
        HideSuggestions();
        Execute(text);
        return;
    }
    if (key == KeyCode::Left || key == KeyCode::Right)
    {
        HideSuggestions();
        if (IsControlDown())
            JumpWord(key);
        return;
    }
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
        MoveSelection(key);
        OnSuggestionListKey(key);
    }
}

void Console::JumpWord(KeyCode::Type key)
{
    const std::wstring text = commandLine->GetWideText();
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
    if (!history.Recall(key == KeyCode::Up, command))
        return false;
    const std::wstring text = Utf8ToWide(command);
    commandLine->SetWideText(text);
    commandLine->SetCursorPosition(static_cast<int>(text.size()));
    UpdateSuggestions();
    return true;
}

void Console::Copy()
{
    const std::wstring text = commandLine->GetWideText();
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
    commandLine->SetTextAndMoveCursor(text, static_cast<int>(cursor) - before);
}

void Console::UpdateSuggestions()
{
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
    const std::size_t count = std::min(rows.size(), suggestionTexts.size());
    suggestionRows.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t row = 0; row < suggestionTexts.size(); ++row)
    {
        const boost::shared_ptr<Text>& text = suggestionTexts[row];
        text->SetWideText(row < count ? Utf8ToWide(suggestionRows[row]) : std::wstring());
        if (row >= count)
            continue;
        for (std::size_t index : ConsoleText::GetMatchedCharacters(suggestionRows[row], typed))
            if (index < text->GetCharacterCount())
                if (Components::Sprite* character = text->GetCharacter(static_cast<std::uint32_t>(index)))
                    character->GetSprite()->SetColorTo(MatchColor);
    }
    selectedSuggestion = 0;
    suggestionsShown = true;
    suggestionList->GetTransform()->SetAlpha(Alpha(1.0f));
    MoveSelection(KeyCode::None);
}

void Console::HideSuggestions()
{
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
        FocusCommandLine();
    }
    else if (key == KeyCode::Tab || key == KeyCode::Enter)
        AcceptSuggestion();
}

void Console::AcceptSuggestion()
{
    const std::string selection = suggestionRows.at(static_cast<std::size_t>(std::max(0, selectedSuggestion)));
    int step = 0;
    const std::string completed = suggestions.Accept(GetLineUtf8(), commandLine->GetCursorPosition(), selection, step);
    commandLine->SetTextAndMoveCursor(Utf8ToWide(completed), step);
    HideSuggestions();
    FocusCommandLine();
}

boost::shared_ptr<Text> Console::GetSuggestionRowText(std::size_t row) const
{
    return row < suggestionTexts.size() ? suggestionTexts[row] : boost::shared_ptr<Text>();
}

boost::shared_ptr<Text> Console::GetOutputRowText(std::size_t row) const
{
    return row < outputRows.size() ? outputRows[row] : boost::shared_ptr<Text>();
}

} // namespace Kavo
