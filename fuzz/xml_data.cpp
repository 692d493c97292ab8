// Feeds arbitrary bytes to the XML readers: as an XML document, whose text in each writer format
// must read back, and as a model file, whose data is read through every text form and must come
// back equal after it is written and read again.
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/XMLDocument.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{

using Kavo::DataStorage;

void ReadTextForms(const DataStorage& data, int depth)
{
    for (const auto& entry : data.GetStrings())
    {
        const std::string& key = entry.first;
        data.GetInt(key, 0);
        data.GetFloat(key, 0.0f);
        data.GetBool(key, false);
        data.GetUnsigned(key, 0u);
        data.GetColor(key, 0u);
        data.GetPath(key);
    }
    if (depth < 8)
        for (const auto& child : data.GetDataList())
            ReadTextForms(*child.second, depth + 1);
}

// The string arrays the file names at the root, read in every typed form.
void ReadArrays(const DataStorage& data, const unsigned char* bytes, std::size_t size)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes, size))
        return;
    for (const pugi::xml_node& node : document.first_child().children("Array"))
    {
        const std::string key = node.attribute("NAME").value();
        if (std::string(node.first_child().name()) == "Data")
            continue;
        data.GetIntArray(key);
        data.GetFloatArray(key);
        data.GetBoolArray(key);
        data.GetPathArray(key);
    }
}

void CheckDocument(const unsigned char* bytes, std::size_t size)
{
    Kavo::XMLDocument document;
    if (!document.LoadFromStream(Kavo::MemoryStream(bytes, static_cast<std::uint32_t>(size))))
        return;
    for (const Kavo::XMLDocument::XMLElementPtr& element : document.GetRootElement()->GetElements())
        for (const Kavo::XMLDocument::XMLAttributePtr& attribute : element->GetAttributes())
            element->GetAttributeValue<int>(attribute->name);
    // A document read from text always has a named root; its text must read back.
    if (document.GetRootElement()->GetName().empty())
        return;
    for (int format : {0, 1, 2})
    {
        std::unique_ptr<Kavo::MemoryStream> text = document.SaveToStream(format);
        Kavo::XMLDocument again;
        if (!text || !again.LoadFromStream(*text))
            std::abort();
    }
}

const boost::shared_ptr<Kavo::MemoryPackage>& Package()
{
    static const auto package = boost::make_shared<Kavo::MemoryPackage>(
        boost::filesystem::temp_directory_path() / "kavo-fuzz-no-such-folder" / "models.mem", false);
    return package;
}

Kavo::Model LoadModel(const std::string& name, const boost::shared_ptr<Kavo::MemoryStream>& text)
{
    Package()->WriteFile(name + ".xml", text);
    Kavo::Model model;
    model.SetPackage(Package());
    model.SetPath(name);
    model.Load();
    return model;
}

void CheckModel(const unsigned char* bytes, std::size_t size)
{
    const Kavo::Model model =
        LoadModel("m", boost::make_shared<Kavo::MemoryStream>(bytes, static_cast<std::uint32_t>(size)));
    ReadTextForms(model.GetData(), 0);
    ReadArrays(model.GetData(), bytes, size);
    const std::string text = Kavo::WriteModelText(model.GetData());
    const Kavo::Model again =
        LoadModel("n", boost::make_shared<Kavo::MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size())));
    if (!(again.GetData() == model.GetData()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0 || size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    CheckDocument(data, size);
    CheckModel(data, size);
    return 0;
}
