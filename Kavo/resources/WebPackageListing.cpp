/*
 * Reads the names of a collection's direct children out of the XML that the server sends as a
 * listing. Parse finds the listed collection under the root element and AddEntries filters its
 * children, so GetEntries holds names that can be joined to a folder path.
 */
#include "Kavo/resources/WebPackageListing.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/WebPackageNames.h"

#include <limits>

namespace Kavo
{

namespace
{

// Compared with the prefix included, so the server must use "exist:" itself.
const char* const CollectionElement = "exist:collection";
const char* const ResourceElement = "exist:resource";

} // namespace

bool WebPackageListing::Parse(const std::string& body)
{
    // Cleared first, so a failed parse leaves no entries of an earlier listing.
    entries.clear();
    if (body.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    XMLDocument document;
    if (!document.LoadFromStream(MemoryStream(body.data(), static_cast<std::uint32_t>(body.size()))))
        return false;
    for (const XMLDocument::XMLElementPtr& listed : document.GetRootElement()->GetElements())
        if (listed->GetName() == CollectionElement)
            AddEntries(*listed);
    // XML that holds no listed collection is no failure: it gives true and no entries.
    return true;
}

void WebPackageListing::AddEntries(const XMLDocument::XMLElement& listed)
{
    for (const XMLDocument::XMLElementPtr& child : listed.GetElements())
    {
        const bool isCollection = child->GetName() == CollectionElement;
        if (!isCollection && child->GetName() != ResourceElement)
            continue;
        const XMLDocument::XMLAttributePtr name = child->GetAttribute("name");
        // The name as listed: encoding belongs to request targets only.
        Entry entry{name ? name->value : std::string(), isCollection};
        if (!IsListedNameAllowed(entry.name))
        {
            GetLog()->WriteWarning("WebPackage: the listing names an entry \"" + entry.name +
                                   "\" that cannot be a name; it is left out");
            continue;
        }
        entries.push_back(std::move(entry));
    }
}

} // namespace Kavo
