// The control's caption: a Kavo::Text child drawn above the look.

#include "Kavo/gui/Control.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/Model.h"

#include "Kavo/render/Text.h"

namespace Kavo
{
namespace GUI
{

namespace
{

const std::wstring& EmptyWideText()
{
    static const std::wstring empty;
    return empty;
}

} // namespace

ObjectPtr Control::CaptionObject() const
{
    return text;
}

void Control::LoadCaption(const Model& model)
{
    if (!model.Has("Text"))
        return;
    // A reload makes a fresh caption; the old one goes with the old look.
    if (text)
        text->Detach();
    const std::string path = model.GetDataHolding("Text").GetPath("Text");
    ObjectPtr created = CreateObject(path, false);
    text = boost::dynamic_pointer_cast<Text>(created);
    if (!text)
    {
        if (created)
            GetLog()->WriteError("Control \"" + GetName() + "\": the caption model \"" + path + "\" is not a text");
        return;
    }
    text->AttachTo(shared_from_this());
    SetIgnoreOnPush(text, true);
    DrawCaptionAboveLook();
}

// The caption is drawn right after the look, wherever it stands among the control's children.
void Control::DrawCaptionAboveLook()
{
    Object& parts = *GetPartsRoot();
    Components::RenderOrder* look = parts.GetRenderOrder();
    if (!look)
        parts.SetIgnoreOnPush(look = parts.AddComponent<Components::RenderOrder>("RenderOrder"), true);
    Components::RenderOrder* caption = text->GetRenderOrder();
    if (!caption)
        text->SetIgnoreOnPush(caption = text->AddComponent<Components::RenderOrder>("RenderOrder"), true);
    caption->SetAbove(look);
}

void Control::SetWideText(const std::wstring& newText)
{
    if (!LacksCaption("SetText"))
        text->SetWideText(newText);
}

const std::wstring& Control::GetWideText() const
{
    return LacksCaption("GetText") ? EmptyWideText() : text->GetWideText();
}

void Control::SetText(const std::string& utf8)
{
    SetWideText(Utf8ToWide(utf8));
}

std::string Control::GetText() const
{
    return WideToUtf8(GetWideText());
}

} // namespace GUI
} // namespace Kavo
