#pragma once

#include "Kavo/resources/WebPackage.h"

#include "tests/support/FakeRestServer.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KavoTest
{

// A fake database server with the collection /db/game, and packages mounted on it.
class WebPackageTest : public ::testing::Test
{
protected:
    static constexpr const char* Collection = "/db/game";

    std::string Url() const { return server.Url(Collection); }

    std::unique_ptr<Kavo::WebPackage> Mount(bool readOnly = false)
    {
        return std::make_unique<Kavo::WebPackage>(Url(), readOnly);
    }

    // The collection with the index listing the names, each stored as a resource holding its name.
    void StoreFiles(const std::vector<std::string>& names)
    {
        std::string index = "<List><F>List.xml</F>";
        for (const std::string& name : names)
        {
            server.PutResource(Path(name), name);
            index += "<F>" + name + "</F>";
        }
        server.PutResource(Path("List.xml"), index + "</List>");
    }

    static std::string Path(const std::string& name) { return std::string(Collection) + "/" + name; }

    // "METHOD target" of every request since the last ClearRequests.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> lines;
        for (const FakeRestServer::Request& request : server.Requests())
            lines.push_back(request.method + " " + request.target);
        return lines;
    }

    std::string Index() const { return server.Resource(Path("List.xml")).value_or("(none)"); }

    FakeRestServer server;
};

inline boost::shared_ptr<Kavo::MemoryStream> Bytes(const std::string& text)
{
    return boost::make_shared<Kavo::MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size()));
}

inline std::string Text(const std::unique_ptr<Kavo::MemoryStream>& stream)
{
    if (!stream)
        return "(null)";
    if (stream->GetSize() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
}

} // namespace KavoTest
