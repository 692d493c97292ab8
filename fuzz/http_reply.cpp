// Feeds arbitrary bytes to the web package's HTTP reply reader, in pieces of a size the first
// byte chooses (as a connection may deliver them), then reads a complete body as a collection
// listing and as the package's index.
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/WebPackageListing.h"
#include "Kavo/resources/XMLDocument.h"
#include "platform/netlib/HttpReplyReader.h"

#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cstdlib>

namespace
{

// Small enough for fuzzed bodies to pass it.
constexpr std::uint64_t BodyLimit = 4096;

void ReadBody(const std::string& body)
{
    if (body.size() > BodyLimit)
        std::abort();
    Kavo::WebPackageListing listing;
    listing.Parse(body);
    Kavo::XMLDocument index;
    index.LoadFromStream(Kavo::MemoryStream(body.data(), static_cast<std::uint32_t>(body.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 64 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    boost::network::http::detail::ReplyReader reader(BodyLimit);
    try
    {
        for (std::size_t at = 0; at < length && !reader.IsDone(); at += piece)
            reader.Add(bytes + at, std::min(piece, length - at));
        reader.Finish();
    }
    catch (const boost::system::system_error&)
    {
        return 0;
    }
    if (!reader.IsDone())
        std::abort();
    ReadBody(reader.Release().body);
    return 0;
}
