#pragma once

#include "Kavo/resources/XMLDocument.h"

#include <string>
#include <vector>

namespace Kavo
{

// A collection listing of the database's REST interface:
//     <exist:result ...><exist:collection name="/db/game">
//         <exist:collection name="Models"/> <exist:resource name="List.xml"/> ...
//     </exist:collection></exist:result>
// The entries are the children of the listed collection, in document order, with their names
// as listed.
class WebPackageListing
{
public:
    struct Entry
    {
        std::string name;
        bool isCollection = false;
    };

    // False when the body is not XML. An entry whose name could lead a request out of the listed
    // collection, or back into it ("", ".", "..", a separator), is left out with a warning.
    bool Parse(const std::string& body);

    const std::vector<Entry>& GetEntries() const { return entries; }

private:
    void AddEntries(const XMLDocument::XMLElement& listed);

    std::vector<Entry> entries;
};

} // namespace Kavo
