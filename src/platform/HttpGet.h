#pragma once
// One HTTP GET of a page into a string, for the update check.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform
{

struct HttpGetOptions
{
    long connectTimeoutMs = 10000;  // to establish the connection
    long totalTimeoutMs = 20000;    // for the whole request
    std::size_t maxBytes = 1 << 20; // a longer body makes the request fail
};

} // namespace platform

// Fetches path from the web server host ("name" or "name:port", plain HTTP, port 80 by default)
// with one GET request: agent "InetURL/1.0", never from a cache, no redirection, no cookies, no
// authentication. text receives the body as UTF-8 (a body that is not UTF-8 is taken as
// Latin-1), whatever the status code. The result is the length of text in UTF-16 units; 0 on any
// failure (an invalid host or path, no connection, a time-out, a body above the size cap), with
// text empty. Blocks the calling thread for at most the time-out.
int HttpGetText(std::string& text, std::string_view host, std::string_view path,
                const platform::HttpGetOptions& options = {});
