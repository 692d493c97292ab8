/*
 * Sends one blocking HTTP/1.1 request over a fresh TCP connection and keeps either the reply or
 * the exception that stopped it. The public verbs all go through send, which parses the URI, then
 * drives an Exchange through Connect, Send and Receive in that order. Each network step is
 * asynchronous underneath but is run to its end on the Exchange's own io_context, so that stream
 * expiries can cut it short. One Deadline is shared by the steps and shortens their waits.
 * Failures inside send travel as exceptions up to its catch block, and the response throws them
 * again when it is read.
 */
#include "platform/netlib/HttpClient.h"
#include "platform/netlib/HttpReplyReader.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>
#include <strings.h>

namespace boost
{
namespace network
{
namespace http
{

namespace
{

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

struct Address
{
    std::string host;
    std::string port;
    std::string hostHeader; // the authority as written, "host" or "host:port"
    std::string target;
};

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

Address ParseAddress(const std::string& uri)
{
    const std::string scheme = "http://";
    if (uri.size() < scheme.size() || strncasecmp(uri.c_str(), scheme.c_str(), scheme.size()) != 0)
        throw std::invalid_argument("not a plain HTTP URI: " + uri);

    const std::size_t authorityEnd = uri.find('/', scheme.size());
    Address address;
    address.hostHeader = uri.substr(scheme.size(), authorityEnd - scheme.size());
    address.target = authorityEnd == std::string::npos ? "/" : uri.substr(authorityEnd);

    const std::size_t colon = address.hostHeader.find(':');
    address.host = address.hostHeader.substr(0, colon);
    address.port = colon == std::string::npos ? "80" : address.hostHeader.substr(colon + 1);
    // "host:" has a colon but no digits after it and gets the default port as well.
    if (address.port.empty())
        address.port = "80";
    // The length test comes before stoul, so a long run of digits is rejected here instead of
    // overflowing the conversion; "70000" passes the length test and fails the range test. A
    // second colon ends up in the port and fails IsDigits.
    if (address.host.empty() || address.host.find('@') != std::string::npos || !IsDigits(address.port) ||
        address.port.size() > 5 || std::stoul(address.port) > 65535)
        throw std::invalid_argument("malformed HTTP URI: " + uri);
    return address;
}

using Clock = std::chrono::steady_clock;

// Runs one asynchronous operation to its end on the request's own io_context; the stream's
// expiry turns a stalled operation into beast::error::timeout.
template <class Start>
error_code Complete(asio::io_context& io, Start start)
{
    error_code result = asio::error::would_block;
    start([&result](error_code ec, auto&&...) { result = ec; });
    // A context whose run() has returned for lack of work stays stopped, and the next run() would
    // return at once without calling the handler. The restart lets successive steps share one
    // io_context.
    io.restart();
    io.run();
    return result;
}

// The whole request's time: every step waits at most for its own time-out and for what is left of
// the deadline.
class Deadline
{
public:
    // The clock starts at construction. An allowance of zero or less is stored as the largest time
    // point, which Limit takes as "no deadline" and Check never reaches.
    explicit Deadline(std::chrono::milliseconds allowed)
        : allowed(allowed), end(allowed.count() > 0 ? Clock::now() + allowed : Clock::time_point::max())
    {
    }

    std::chrono::milliseconds Limit(std::chrono::milliseconds step) const
    {
        if (end == Clock::time_point::max())
            return step;
        // Rounded up, so that a step cut short by the deadline expires at or after its end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        // Also catches time used up by a step that had no limit of its own, such as name
        // resolution: the next call to Limit throws before another operation starts.
        if (left.count() <= 0)
            Fail();
        // With a step of 5000 ms and 1200.4 ms left, the wait is 1201 ms, so its expiry falls past
        // the end and Check reports the deadline, not a plain time-out.
        return std::min(step, left);
    }

    // A step that failed: a time-out at or after the end is the deadline's.
    void Check(error_code result, const char* step) const
    {
        if (!result)
            return;
        if (result == beast::error::timeout && Clock::now() >= end)
            Fail();
        throw boost::system::system_error(result, step);
    }

private:
    [[noreturn]] void Fail() const
    {
        throw std::runtime_error("the request took longer than its deadline of " + std::to_string(allowed.count()) +
                                 " ms");
    }

    std::chrono::milliseconds allowed;
    Clock::time_point end;
};

// One request on one connection, used once. It holds references to the settings and the address,
// so both must outlive it. The deadline begins when the object is built, and stream is declared
// after io because it is constructed on it and must be destroyed first.
class Exchange
{
public:
    Exchange(const client::options& settings, const Address& address)
        : settings(settings), address(address), deadline(settings.deadline()), stream(io)
    {
    }

    void Connect()
    {
        tcp::resolver resolver(io);
        tcp::resolver::results_type endpoints;
        // The resolver has no expiry to set, so Limit is not asked here. The handler copies the
        // results out before it calls done.
        deadline.Check(Complete(io,
                                [&](auto done) {
                                    resolver.async_resolve(
                                        address.host, address.port,
                                        [&endpoints, done](error_code ec, tcp::resolver::results_type found) {
                                            endpoints = found;
                                            done(ec);
                                        });
                                }),
                       "resolve");
        stream.expires_after(deadline.Limit(settings.connect_timeout()));
        deadline.Check(Complete(io, [&](auto done) { stream.async_connect(endpoints, done); }), "connect");
    }

    void Send(const wire::request<wire::string_body>& message)
    {
        // Set anew because an expiry set for the connect would otherwise still be running during
        // the write. This one covers the whole message.
        stream.expires_after(deadline.Limit(settings.read_timeout()));
        deadline.Check(Complete(io, [&](auto done) { wire::async_write(stream, message, done); }), "write");
    }

    detail::ReplyReader::Reply Receive()
    {
        detail::ReplyReader reader(settings.body_limit());
        std::vector<char> piece(64 * 1024);
        while (!reader.IsDone())
        {
            // Renewed for every piece, so a slow but steady reply is stopped only by the deadline,
            // while silence is stopped by the read time-out.
            stream.expires_after(deadline.Limit(settings.read_timeout()));
            std::size_t received = 0;
            error_code result = asio::error::would_block;
            stream.async_read_some(asio::buffer(piece), [&](error_code ec, std::size_t bytes) {
                result = ec;
                received = bytes;
            });
            io.restart();
            io.run();
            // The bytes go to the reader before the result is judged; a read that failed delivers
            // zero bytes and adds nothing.
            reader.Add(piece.data(), received);
            // End of stream is an error code too, so it has to be handled before Check, which
            // would throw on it. Finish decides whether the reply may end here: a body without a
            // declared length is complete, a truncated one throws.
            if (result == asio::error::eof)
            {
                reader.Finish();
                break;
            }
            deadline.Check(result, "read");
        }
        return reader.Release();
    }

private:
    const client::options& settings;
    const Address& address;
    const Deadline deadline;
    asio::io_context io;
    beast::tcp_stream stream;
};

// A null body means no payload at all, whereas an empty string is still a payload and goes through
// prepare_payload.
wire::request<wire::string_body> BuildMessage(const char* method, const Address& address,
                                                const client::request& request, const std::string* body,
                                                const std::string& contentType)
{
    wire::request<wire::string_body> message(wire::string_to_verb(method), address.target, 11);
    message.set(wire::field::host, address.hostHeader);
    // The connection is not reused, and a server that honours this closes it after the reply.
    message.set(wire::field::connection, "close");
    for (const http_header& field : request.headers())
        message.insert(field.name, field.value);
    // Must follow the loop: insert keeps fields of the same name side by side, while set replaces
    // those already there.
    if (!contentType.empty())
        message.set(wire::field::content_type, contentType);
    if (body)
    {
        message.body() = *body;
        // Derives Content-Length from the body, so the body has to be assigned first.
        message.prepare_payload();
    }
    return message;
}

} // namespace

// Filled once by send and then shared, read-only, by all copies of a response. When failure is
// set, status and body do not count.
struct client::response::outcome
{
    std::uint16_t status = 0;
    std::string body;
    std::exception_ptr failure;
};

client::options& client::options::connect_timeout(std::chrono::milliseconds value)
{
    connect = value;
    return *this;
}

client::options& client::options::read_timeout(std::chrono::milliseconds value)
{
    read = value;
    return *this;
}

client::options& client::options::body_limit(std::uint64_t bytes)
{
    body = bytes;
    return *this;
}

client::options& client::options::deadline(std::chrono::milliseconds value)
{
    whole = value;
    return *this;
}

client::request::request(std::string uri) : address(std::move(uri)) {}

client::request& client::request::operator<<(http_header field)
{
    fields.push_back(std::move(field));
    return *this;
}

client::response::response(std::shared_ptr<const outcome> result) : result(std::move(result)) {}

// The reference points into the shared outcome, so it is valid only while some copy of the
// response exists. A failed request throws again on every call.
const std::string& client::response::body() const
{
    if (result->failure)
        std::rethrow_exception(result->failure);
    return result->body;
}

std::uint16_t client::response::status() const
{
    if (result->failure)
        std::rethrow_exception(result->failure);
    return result->status;
}

client::client() = default;

client::client(const options& settings) : settings(settings) {}

client::response client::get(const request& request) const
{
    return send("GET", request, nullptr, std::string());
}

client::response client::put(const request& request, const std::string& body,
                             const std::string& content_type) const
{
    return send("PUT", request, &body, content_type);
}

client::response client::delete_(const request& request) const
{
    return send("DELETE", request, nullptr, std::string());
}

// The Exchange is local and the client is only read, which lets several threads send through one
// client at once. Leaving the try block destroys the Exchange and closes its socket, on success
// and failure alike.
client::response client::send(const char* method, const request& request, const std::string* body,
                              const std::string& content_type) const
{
    auto result = std::make_shared<response::outcome>();
    try
    {
        const Address address = ParseAddress(request.uri());
        Exchange exchange(settings, address);
        exchange.Connect();
        exchange.Send(BuildMessage(method, address, request, body, content_type));
        detail::ReplyReader::Reply reply = exchange.Receive();
        result->status = static_cast<std::uint16_t>(reply.status);
        result->body = std::move(reply.body);
    }
    catch (const std::exception&)
    {
        result->failure = std::current_exception();
    }
    return response(result);
}

} // namespace http
} // namespace network
} // namespace boost
