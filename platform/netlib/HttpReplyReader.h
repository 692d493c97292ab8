#pragma once

// Reads one HTTP reply from the bytes of a connection as they arrive. The client feeds it what
// the socket gives; it can equally be fed bytes from anywhere else.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <cstdint>

namespace boost
{
namespace network
{
namespace http
{
namespace detail
{

class ReplyReader
{
public:
    using Reply = boost::beast::http::response<boost::beast::http::string_body>;

    // A body longer than bodyLimit bytes fails the reply: one whose length is declared fails
    // as soon as its header is in, before anything is reserved for it; a chunked one when the
    // limit is passed.
    explicit ReplyReader(std::uint64_t bodyLimit);

    // Takes the next bytes of the connection. Throws boost::system::system_error when they
    // make the reply malformed, or its header or body too long.
    void Add(const char* bytes, std::size_t size);
    // The connection has ended. A body that runs to the end of the connection is complete
    // now; a reply that is not throws boost::system::system_error.
    void Finish();
    bool IsDone() const { return parser.is_done(); }
    // The reply, once IsDone.
    Reply Release() { return parser.release(); }

private:
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    boost::beast::flat_buffer pending;
};

} // namespace detail
} // namespace http
} // namespace network
} // namespace boost
