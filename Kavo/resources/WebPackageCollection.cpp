/*
 * Carries out the requests of a web package and keeps its set of known file names in step with the
 * index on the server. Get, Put and Delete build a request and a client, then run them through
 * Exchange, which turns exceptions into status 0 and logs failures. Index changes take
 * indexWriteMutex first and knownFilesMutex inside it. The inner lock is released before a request
 * is sent, so IsKnownFile does not wait for the network, while the outer one is held until the
 * index upload has ended.
 */
#include "Kavo/resources/WebPackageCollection.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/WebPackageNames.h"
#include "Kavo/resources/XMLDocument.h"

#include <algorithm>
#include <limits>
#include <strings.h>

namespace Kavo
{

namespace
{

const char* const XmlContent = "application/xml";
const char* const BinaryContent = "application/octet-stream";

bool IsSuccess(int status) { return status >= 200 && status < 300; }

// The database stores a body it is told is XML as an XML document and parses it; textures,
// sounds and scripts must reach it as binary resources.
const char* ContentTypeOf(const std::string& name)
{
    const std::string extension = ".xml";
    // The length test keeps the pointer inside short names. Case does not matter: "a.XML" is XML,
    // while "xml" without the dot is binary.
    const bool isXml = name.size() >= extension.size() &&
                       strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0;
    return isXml ? XmlContent : BinaryContent;
}

// "" addresses the collection itself, so it cannot stand in the index as a file.
bool IsIndexableName(const std::string& name) { return !name.empty() && IsWebNameAllowed(name); }

} // namespace

const char* const WebPackageCollection::IndexName = "List.xml";

WebPackageCollection::WebPackageCollection(const std::string& url, const ClientOptions& clientOptions)
    : rootUrl(url), options(clientOptions), knownFiles{IndexName}
{
}

std::optional<boost::network::http::client> WebPackageCollection::ClientUntil(Until until) const
{
    if (until == NoEnd)
        return boost::network::http::client(options);
    // Rounded down, so less than a millisecond counts as no time left. Passing on 0 would instead
    // mean a request without a deadline.
    const auto left = std::chrono::floor<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    ClientOptions cut = options;
    // The shorter limit wins: with a request deadline of 120 s and 30 s left, the request gets 30
    // s. A request deadline of 0 sets none, so what is left applies alone.
    cut.deadline(options.deadline().count() > 0 ? std::min(options.deadline(), left) : left);
    return boost::network::http::client(cut);
}

std::optional<WebPackageCollection::Request> WebPackageCollection::MakeRequest(const std::string& name) const
{
    if (!IsWebNameAllowed(name))
        return std::nullopt;
    // Only the name is encoded; the root URL is used as given.
    Request request(name.empty() ? rootUrl : rootUrl + "/" + EncodeWebName(name));
    request << boost::network::header("Content-Type", XmlContent);
    return request;
}

template <class Call>
WebPackageCollection::Reply WebPackageCollection::Exchange(const char* method, const Request& request,
                                                           Call call) const
{
    const std::string prefix = std::string("WebPackage ") + method + " request error: ";
    Reply reply;
    try
    {
        const Response response = call();
        reply.status = response.status();
        reply.body = response.body();
    }
    catch (const std::exception& error)
    {
        GetLog()->WriteError(prefix + error.what());
        // A fresh Reply, because the status may already be set when reading the body throws: a 200
        // without its body must not pass as success.
        return Reply();
    }
    // A GET also serves to ask whether something exists, so its 404 gets no error row. For PUT and
    // DELETE a 404 is an error.
    const bool isMissingAnswer = reply.status == 404 && std::string(method) == "GET";
    if (!IsSuccess(reply.status) && !isMissingAnswer)
        GetLog()->WriteError(prefix + "HTTP " + std::to_string(reply.status) + " from " + request.uri());
    return reply;
}

WebPackageCollection::Answer WebPackageCollection::Get(const std::string& name, std::string& body, Until until) const
{
    const std::optional<Request> request = MakeRequest(name);
    const std::optional<boost::network::http::client> client = ClientUntil(until);
    if (!request || !client)
        return Answer::Failed;
    Reply reply = Exchange("GET", *request, [&] { return client->get(*request); });
    if (reply.status == 404)
        return Answer::Missing;
    if (!IsSuccess(reply.status))
        return Answer::Failed;
    // The caller's body is changed only when the resource was found.
    body = std::move(reply.body);
    return Answer::Found;
}

bool WebPackageCollection::Put(const std::string& name, const MemoryStream& data, Until until) const
{
    const std::optional<Request> request = MakeRequest(name);
    const std::optional<boost::network::http::client> client = ClientUntil(until);
    if (!request || !client)
        return false;
    std::string content;
    // An empty stream is stored as an empty resource, without touching its data pointer.
    if (data.GetSize() > 0)
        content.assign(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
    const char* contentType = ContentTypeOf(name);
    return IsSuccess(Exchange("PUT", *request, [&] { return client->put(*request, content, contentType); }).status);
}

bool WebPackageCollection::Delete(const std::string& name) const
{
    const std::optional<Request> request = MakeRequest(name);
    if (!request)
        return false;
    // Takes no end time from the caller; the request deadline in the options is its limit.
    const boost::network::http::client client(options);
    return IsSuccess(Exchange("DELETE", *request, [&] { return client.delete_(*request); }).status);
}

bool WebPackageCollection::IsKnownFile(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(knownFilesMutex);
    return knownFiles.count(name) != 0;
}

bool WebPackageCollection::LoadIndex(bool readOnly, Until until)
{
    std::lock_guard<std::mutex> writing(indexWriteMutex);
    std::string body;
    switch (Get(IndexName, body, until))
    {
    case Answer::Found:
        return ReadIndex(body);
    case Answer::Missing:
        // A read-only package without an index still mounts, knowing just the index's own name.
        return readOnly || StoreIndex(until);
    case Answer::Failed:
        // A failed read must not lead to a store: the server may hold an index, and a new one
        // would replace it.
        break;
    }
    return false;
}

bool WebPackageCollection::ReadIndex(const std::string& body)
{
    XMLDocument document;
    if (body.size() > std::numeric_limits<std::uint32_t>::max() ||
        !document.LoadFromStream(MemoryStream(body.data(), static_cast<std::uint32_t>(body.size()))))
    {
        GetLog()->WriteError(std::string("WebPackage: the index ") + IndexName + " of " + rootUrl +
                             " cannot be read");
        return false;
    }
    std::vector<std::string> names;
    for (const XMLDocument::XMLElementPtr& entry : document.GetRootElement()->GetElements())
    {
        // A bad name costs its own entry and a warning; the rest of the index is still used.
        if (IsIndexableName(entry->GetValue()))
            names.push_back(entry->GetValue());
        else
            GetLog()->WriteWarning("WebPackage: the index names a file \"" + entry->GetValue() +
                                   "\" that cannot be one");
    }
    // Names are added to the set, which holds the index's own name from construction, so that name
    // is known even if the index leaves it out.
    InsertKnownFiles(names);
    return true;
}

bool WebPackageCollection::StoreIndex(Until until)
{
    XMLDocument document("List");
    {
        std::lock_guard<std::mutex> lock(knownFilesMutex);
        // The index is written whole each time, in the sorted order of the set. The lock covers
        // this copying and ends before the upload.
        for (const std::string& name : knownFiles)
            document.GetRootElement()->AddElement("F", name);
    }
    const std::unique_ptr<MemoryStream> text = document.SaveToStream(XMLDocument::OneLine);
    return text && Put(IndexName, *text, until);
}

std::vector<std::string> WebPackageCollection::InsertKnownFiles(const std::vector<std::string>& names)
{
    std::vector<std::string> added;
    std::lock_guard<std::mutex> lock(knownFilesMutex);
    for (const std::string& name : names)
        if (knownFiles.insert(name).second)
            added.push_back(name);
    return added;
}

bool WebPackageCollection::AddToIndex(const std::vector<std::string>& names, bool storeAlways)
{
    std::lock_guard<std::mutex> writing(indexWriteMutex);
    const std::vector<std::string> added = InsertKnownFiles(names);
    // Overwriting known files changes no names and so costs no index upload.
    if ((added.empty() && !storeAlways) || StoreIndex())
        return true;
    std::lock_guard<std::mutex> lock(knownFilesMutex);
    // With "a" known and "a" and "b" added, a failed store removes "b" alone. Since "b" is unknown
    // again, adding it later counts as new and tries the upload once more.
    for (const std::string& name : added)
        knownFiles.erase(name);
    return false;
}

bool WebPackageCollection::RemoveFromIndex(const std::string& name)
{
    std::lock_guard<std::mutex> writing(indexWriteMutex);
    {
        std::lock_guard<std::mutex> lock(knownFilesMutex);
        if (name.empty())
            knownFiles = {IndexName};
        else if (name != IndexName)
            knownFiles.erase(name);
    }
    return StoreIndex();
}

} // namespace Kavo
