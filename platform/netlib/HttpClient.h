#pragma once

// The HTTP client the web package talks to its server through, shaped like cpp-netlib's
// boost::network::http::client. Plain HTTP only.
//
//     boost::network::http::client client;
//     boost::network::http::client::request request("http://host:8080/exist/rest/db/game/List.xml");
//     request << boost::network::header("Content-Type", "application/xml");
//     boost::network::http::client::response response = client.get(request);
//     std::string content = response.body();   // throws on a transport failure
//
// A request never throws when it is made: whatever goes wrong (a malformed URI, a refused
// connection, a time-out, a passed deadline, a reply that is not HTTP) is kept in the response and thrown, as an
// exception derived from std::exception, by body() and status(). An HTTP error status is not a
// failure: the response holds it and its error page.
//
// Every request blocks its calling thread until the reply is in or a time-out struck. A client
// holds no connection between requests, so one client may carry requests from several threads.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost
{
namespace network
{

struct http_header
{
    std::string name;
    std::string value;
};

inline http_header header(std::string name, std::string value)
{
    return {std::move(name), std::move(value)};
}

namespace http
{

class client
{
public:
    class options
    {
    public:
        // Longest wait for the TCP connection to be set up (name resolution not included).
        options& connect_timeout(std::chrono::milliseconds value);
        // Longest time for sending the request, then longest silence of the server while the
        // reply is read (it starts again with every piece of the reply that arrives).
        options& read_timeout(std::chrono::milliseconds value);
        // Longest reply body taken, in bytes; a longer one fails the request. A declared length
        // beyond it fails at once, a chunked body once it passes it.
        options& body_limit(std::uint64_t bytes);
        // Longest time for the whole request, from connecting to the last byte of the reply,
        // however steadily the server sends; 0 sets none. Name resolution is bounded only by the
        // system resolver's own time-outs, but counts towards the deadline.
        options& deadline(std::chrono::milliseconds value);

        std::chrono::milliseconds connect_timeout() const { return connect; }
        std::chrono::milliseconds read_timeout() const { return read; }
        std::uint64_t body_limit() const { return body; }
        std::chrono::milliseconds deadline() const { return whole; }

    private:
        std::chrono::milliseconds connect{std::chrono::seconds(5)};
        std::chrono::milliseconds read{std::chrono::seconds(5)};
        std::uint64_t body = 64u << 20;
        std::chrono::milliseconds whole{std::chrono::seconds(60)};
    };

    // "http://host[:port][/target]"; the target goes on the request line exactly as written
    // here (nothing is escaped or unescaped), "/" when the URI has none.
    class request
    {
    public:
        explicit request(std::string uri);

        request& operator<<(http_header field);

        const std::string& uri() const { return address; }
        const std::vector<http_header>& headers() const { return fields; }

    private:
        std::string address;
        std::vector<http_header> fields;
    };

    class response
    {
    public:
        // The body of the reply; throws when the request failed.
        const std::string& body() const;
        // The HTTP status code of the reply; throws when the request failed.
        std::uint16_t status() const;

    private:
        friend class client;
        struct outcome;
        explicit response(std::shared_ptr<const outcome> result);

        std::shared_ptr<const outcome> result;
    };

    client();
    explicit client(const options& settings);

    response get(const request& request) const;
    // Sends the body with a Content-Length. A non-empty content type replaces any
    // "Content-Type" header of the request.
    response put(const request& request, const std::string& body,
                 const std::string& content_type = std::string()) const;
    response delete_(const request& request) const;

private:
    response send(const char* method, const request& request, const std::string* body,
                  const std::string& content_type) const;

    options settings;
};

} // namespace http
} // namespace network
} // namespace boost
