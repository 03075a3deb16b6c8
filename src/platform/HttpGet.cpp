/*
 * Fetches one page over plain HTTP with libcurl and returns it as UTF-8. HttpGetText checks host
 * and path, builds the URL from them and lets curl pass the body piece by piece to OnData, which
 * collects it in a Body and enforces the size cap. The caller's text is filled only after the
 * whole transfer has succeeded.
 */
#include "platform/HttpGet.h"

#include <curl/curl.h>

#include <mutex>

#include "common/Utf.h"

namespace
{
struct Body
{
    std::string bytes;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so bytes cannot grow past maxBytes; a body of exactly maxBytes
    // passes.
    if (body->bytes.size() + n > body->maxBytes)
    {
        body->tooLarge = true;
        return 0; // stops the transfer
    }
    body->bytes.append(data, n);
    return n;
}

// A host name, IPv4 address or bracketed IPv6 address, optionally with ":port"; nothing that
// could change the meaning of the URL (user info, path, query, blanks, controls).
bool IsSafeHost(std::string_view host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (const char c : host)
    {
        // Unsigned, so that the bytes of a UTF-8 host name compare as 0x80 and above whatever the
        // sign of char.
        const auto u = static_cast<unsigned char>(c);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']' || u >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

// Blanks and controls would break the request line, and "#" would start a fragment, which is not
// sent to the server. An empty path passes and becomes "/".
bool IsSafePath(std::string_view path)
{
    for (const char c : path)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '#')
            return false;
    }
    return true;
}

void GlobalInit()
{
    // Threads may arrive here together; the flag lets one initialise curl while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

int HttpGetText(std::string& text, std::string_view host, std::string_view path,
                const platform::HttpGetOptions& options)
{
    text.clear();
    if (!IsSafeHost(host) || !IsSafePath(path))
        return 0;
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return 0;

    std::string url = "http://";
    url += host;
    if (path.empty() || path.front() != '/')
        url += '/';
    url += path;

    Body body;
    body.maxBytes = options.maxBytes;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "InetURL/1.0");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps curl from using signals for its time-outs, which would disturb other threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The loopback interface is never reached through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Stops early when the server announces too long a body; OnData covers a body sent without a
    // length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));

    const CURLcode rc = curl_easy_perform(curl);
    // curl does not copy the header list, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || body.tooLarge)
        return 0;

    text = IsValidUtf8(body.bytes) ? std::move(body.bytes) : Latin1ToUtf8(body.bytes);
    const std::size_t length = Utf16Length(text);
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}
