/*
 * Loads the texts of one language from XML files into a map and answers look-ups by alias. AddText
 * opens a file through the storage, parses it and merges the elements that carry the language's
 * attribute. Texts are held as wide strings; GetWord converts them back to UTF-8 on each call.
 * Failures go to the log through ReportError and do not stop the caller.
 */
#include "Kavo/application/Localization.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/resources/XMLDocument.h"

#include "platform/win32/Windows.h"

namespace Kavo
{

namespace
{

const WORD brightRed = 0x0C;
const WORD normalColor = 7;

// Colours the console around the log call, which echoes the message to standard output. Afterwards
// a fixed colour is set, not the one found before.
void ReportError(const std::string& message)
{
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleTextAttribute(console, brightRed);
    GetLog()->WriteError(message);
    SetConsoleTextAttribute(console, normalColor);
}

} // namespace

Localization::Localization(const std::string& code) : code(code) {}

void Localization::AddText(const std::string& path)
{
    Storage* storage = GetDataServices().storage;
    // Having no storage is handled like a missing file.
    std::unique_ptr<MemoryStream> file = storage ? storage->OpenFile(path).second : nullptr;
    if (!file)
    {
        ReportError("Localization file not found: '" + path + "'");
        return;
    }
    XMLDocument document;
    const pugi::xml_parse_result parsed = document.LoadFromStream(*file);
    if (!parsed)
    {
        ReportError("Localization file '" + path + "' is not valid XML: " + parsed.description());
        return;
    }
    for (const XMLDocument::XMLElementPtr& element : document.GetRootElement()->GetElements())
    {
        // Skipping elements without this language keeps a text from an earlier file, which would
        // otherwise be replaced by an empty one.
        if (!element->HasAttribute(code))
            continue;
        std::string alias;
        std::wstring text;
        for (const XMLDocument::XMLAttributePtr& attribute : element->GetAttributes())
        {
            if (attribute->name == "alias")
                alias = attribute->value;
            else if (attribute->name == code)
                text = Utf8ToWide(attribute->value);
        }
        // Assignment lets the last element with an alias win, also within one file.
        texts[alias] = text;
    }
}

std::wstring Localization::GetText(const std::string& alias) const
{
    const auto found = texts.find(alias);
    if (found != texts.end())
        return found->second;
    ReportError("Localization not found for '" + alias + "'");
    // The marker makes a gap visible where the text is shown: a missing "start" comes back as
    // "#start". It is not stored, so HasWord stays false.
    return L"#" + Utf8ToWide(alias);
}

std::string Localization::GetWord(const std::string& alias) const { return WideToUtf8(GetText(alias)); }

bool Localization::HasWord(const std::string& alias) const { return texts.count(alias) != 0; }

} // namespace Kavo
