// Boost 1.74's chunk parser asserts that a final chunk it resumes after "need more" has at least
// five bytes, which "0\r\n" followed by a single byte does not; the code after the assertion
// handles it (later Beast releases relaxed the assertion). Replies arrive in pieces of any size,
// so the assertions are off in this file, the only user of the reply parser.
#define BOOST_DISABLE_ASSERTS

#include "platform/netlib/HttpReplyReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/system/system_error.hpp>

namespace boost
{
namespace network
{
namespace http
{
namespace detail
{

namespace wire = boost::beast::http;

struct ReplyReader::State
{
    wire::response_parser<wire::string_body> parser;
    boost::beast::flat_buffer pending;
};

ReplyReader::ReplyReader(std::uint64_t bodyLimit) : state(std::make_unique<State>())
{
    state->parser.body_limit(bodyLimit);
}

ReplyReader::~ReplyReader() = default;

void ReplyReader::Add(const char* bytes, std::size_t size)
{
    wire::response_parser<wire::string_body>& parser = state->parser;
    boost::beast::flat_buffer& pending = state->pending;
    pending.commit(boost::asio::buffer_copy(pending.prepare(size), boost::asio::buffer(bytes, size)));
    while (pending.size() > 0 && !parser.is_done())
    {
        boost::system::error_code error;
        const std::size_t used = parser.put(pending.data(), error);
        pending.consume(used);
        if (error == wire::error::need_more)
            return;
        if (error)
            throw boost::system::system_error(error, "read");
        if (used == 0)
            return;
    }
}

void ReplyReader::Finish()
{
    wire::response_parser<wire::string_body>& parser = state->parser;
    if (parser.is_done())
        return;
    boost::system::error_code error;
    if (parser.got_some())
        parser.put_eof(error);
    else
        error = wire::error::end_of_stream;
    if (error)
        throw boost::system::system_error(error, "read");
}

bool ReplyReader::IsDone() const { return state->parser.is_done(); }

ReplyReader::Reply ReplyReader::Release()
{
    wire::response<wire::string_body> message = state->parser.release();
    return Reply{message.result_int(), std::move(message.body())};
}

} // namespace detail
} // namespace http
} // namespace network
} // namespace boost
