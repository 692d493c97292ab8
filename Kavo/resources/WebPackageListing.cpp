#include "Kavo/resources/WebPackageListing.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/WebPackageNames.h"

#include <pugixml.hpp>

#include <cstring>

namespace Kavo
{

namespace
{

const char* const CollectionElement = "exist:collection";
const char* const ResourceElement = "exist:resource";

} // namespace

bool WebPackageListing::Parse(const std::string& body)
{
    entries.clear();
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size()))
        return false;
    for (const pugi::xml_node& listed : document.document_element().children(CollectionElement))
    {
        for (const pugi::xml_node& child : listed.children())
        {
            const bool isCollection = std::strcmp(child.name(), CollectionElement) == 0;
            if (!isCollection && std::strcmp(child.name(), ResourceElement) != 0)
                continue;
            Entry entry{DecodeListedName(child.attribute("name").value()), isCollection};
            if (!IsListedNameAllowed(entry.name))
            {
                GetLog()->WriteWarning("WebPackage: the listing names an entry \"" + entry.name +
                                       "\" that cannot be a name; it is left out");
                continue;
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

} // namespace Kavo
