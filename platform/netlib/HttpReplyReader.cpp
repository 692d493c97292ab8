#include "platform/netlib/HttpReplyReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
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

ReplyReader::ReplyReader(std::uint64_t bodyLimit) { parser.body_limit(bodyLimit); }

void ReplyReader::Add(const char* bytes, std::size_t size)
{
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

} // namespace detail
} // namespace http
} // namespace network
} // namespace boost
