#pragma once

// Reads one HTTP reply from the bytes of a connection as they arrive. The client feeds it what
// the socket gives; it can equally be fed bytes from anywhere else.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    struct Reply
    {
        unsigned status = 0;
        std::string body;
    };

    // A body longer than bodyLimit bytes fails the reply: one whose length is declared fails
    // as soon as its header is in, before anything is reserved for it; a chunked one when the
    // limit is passed.
    explicit ReplyReader(std::uint64_t bodyLimit);
    ~ReplyReader();
    ReplyReader(const ReplyReader&) = delete;
    ReplyReader& operator=(const ReplyReader&) = delete;

    // Takes the next bytes of the connection. Throws boost::system::system_error when they
    // make the reply malformed, or its header or body too long.
    void Add(const char* bytes, std::size_t size);
    // The connection has ended. A body that runs to the end of the connection is complete
    // now; a reply that is not throws boost::system::system_error.
    void Finish();
    bool IsDone() const;
    // The reply, once IsDone.
    Reply Release();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace detail
} // namespace http
} // namespace network
} // namespace boost
