/*
 * Runs HttpGetText against a loopback server: a TestServer thread accepts a connection, records
 * the request and sends a canned reply, while the test thread fetches from Host() and compares the
 * returned length and text. The length counts UTF-16 units, and 0 stands for failure, which also
 * empties the text; tests preset it to "old" to see that happen. Both threads share the recorded
 * request under a mutex, and the stop flag and connection count as atomics.
 */
#include "platform/HttpGet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// A one-connection-at-a-time HTTP server on 127.0.0.1 with a canned answer.
class TestServer
{
public:
    enum class Mode
    {
        Answer, // send the response and close
        Silent, // read the request, never answer (until the server stops)
    };

    // When bind or listen fails, the constructor returns early: the port stays 0 and no thread
    // starts, which the destructor allows for by checking joinable().
    TestServer(std::string response, Mode mode = Mode::Answer)
        : m_response(std::move(response)), m_mode(mode)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, so servers alive at the same time do not
        // collide; getsockname then tells which one it was.
        addr.sin_port = 0;
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 4) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, because Run uses the listening socket at once and the port must be known
        // before Host() is asked.
        m_thread = std::thread([this] { Run(); });
    }
    ~TestServer()
    {
        // The order matters: the flag ends the thread's waits within about 50 ms, the join ensures
        // it no longer uses the listening socket, and only then is that descriptor closed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Request() const
    {
        // Returns a copy made under the lock, as the server thread may replace the string during a
        // later connection.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_request;
    }
    int Connections() const { return m_connections; }

private:
    // Waits for the socket to become readable, checking the stop flag now and then.
    bool WaitReadable(int fd)
    {
        while (!m_stop)
        {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void Run()
    {
        while (WaitReadable(m_listen))
        {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            std::string request;
            char buffer[4096];
            // One recv may bring only part of the headers, so pieces are gathered until the blank
            // line that ends them. A GET has no body to wait for.
            while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(fd))
            {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Stored before the answer goes out, so a client that has its reply will find its
                // own request in Request().
                std::lock_guard<std::mutex> lock(m_mutex);
                m_request = request;
            }
            if (m_mode == Mode::Answer)
            {
                std::size_t sent = 0;
                while (sent < m_response.size())
                {
                    // send may take only part of the data, hence the offset. MSG_NOSIGNAL turns a
                    // client that hung up early into an error return instead of a SIGPIPE that
                    // would end the test process.
                    const ssize_t n = ::send(fd, m_response.data() + sent, m_response.size() - sent,
                                             MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<std::size_t>(n);
                }
            }
            else
            {
                // The connection stays open without a byte being sent, so the client sees neither
                // data nor an end and has to rely on its own time limit.
                while (!m_stop)
                    WaitReadable(fd) ? (void)::recv(fd, buffer, sizeof buffer, 0) : (void)0;
            }
            ::close(fd);
        }
    }

    std::string m_response;
    Mode m_mode;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::string m_request;
    std::thread m_thread;
};

// Content-Length is the body's size in bytes, not characters. Extra headers must bring their own
// CR LF, because the blank line follows them directly.
std::string Response(const std::string& status, const std::string& body,
                     const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

platform::HttpGetOptions Quick()
{
    platform::HttpGetOptions o;
    o.connectTimeoutMs = 5000;
    o.totalTimeoutMs = 10000;
    return o;
}
} // namespace

TEST(HttpGet, FetchesTheBodyWithTheAgentAndNoCache)
{
    const std::string page = "<html><meta name=\"VMR-Latest-Version\" content=\"3.0.0\"></html>";
    TestServer server(Response("200 OK", page));
    std::string text = "old";
    const int n = HttpGetText(text, server.Host(), "/vmr/", Quick());
    EXPECT_EQ(text, page);
    EXPECT_EQ(n, static_cast<int>(page.size()));
    const std::string request = server.Request();
    // rfind with position 0 can match only at the start, so this checks that the request begins
    // with that line.
    EXPECT_EQ(request.rfind("GET /vmr/ HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: InetURL/1.0\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Cache-Control: no-cache\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Cookie"), std::string::npos) << request;
}

TEST(HttpGet, LengthCountsUtf16UnitsAndLatin1IsConverted)
{
    {
        // The 12 bytes hold six characters of one UTF-16 unit each, blank included, and an emoji
        // that needs a surrogate pair: 6 + 2 = 8. The literal is split because the "e" would
        // otherwise be read as a further hex digit.
        const std::string body = "Gr\xC3\xB6\xC3\x9F"
                                 "e \xF0\x9F\x98\x80"; // Größe + an emoji
        TestServer server(Response("200 OK", body));
        std::string text;
        EXPECT_EQ(HttpGetText(text, server.Host(), "/", Quick()), 8);
        EXPECT_EQ(text, body);
    }
    {
        // F6 and DF do not form valid UTF-8 here, so the bytes are taken as Latin-1. The result
        // has 5 units but 7 bytes, since both letters grow to two bytes.
        TestServer server(Response("200 OK", "Gr\xF6\xDF"
                                             "e"));
        std::string text;
        EXPECT_EQ(HttpGetText(text, server.Host(), "/", Quick()), 5);
        EXPECT_EQ(text, "Gr\xC3\xB6\xC3\x9F"
                        "e");
    }
}

TEST(HttpGet, ErrorPagesAndRedirectsAreReturnedNotFollowed)
{
    TestServer server(Response("302 Found", "moved", "Location: http://127.0.0.1:1/x\r\n"));
    std::string text;
    EXPECT_EQ(HttpGetText(text, server.Host(), "/vmr/", Quick()), 5);
    EXPECT_EQ(text, "moved");
    EXPECT_EQ(server.Connections(), 1);

    TestServer missing(Response("404 Not Found", "nicht da"));
    EXPECT_EQ(HttpGetText(text, missing.Host(), "/vmr/", Quick()), 8);
    EXPECT_EQ(text, "nicht da");
}

TEST(HttpGet, BodyAboveTheCapFails)
{
    const std::string body(5000, 'x');
    TestServer server(Response("200 OK", body));
    platform::HttpGetOptions o = Quick();
    o.maxBytes = 4096;
    std::string text = "old";
    EXPECT_EQ(HttpGetText(text, server.Host(), "/", o), 0);
    EXPECT_TRUE(text.empty());
    // Without a length header the cap holds as well.
    TestServer chunked("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    EXPECT_EQ(HttpGetText(text, chunked.Host(), "/", o), 0);
    EXPECT_TRUE(text.empty());
    // The cap is inclusive: 5000 bytes pass a limit of 5000, while they failed one of 4096.
    o.maxBytes = 5000;
    EXPECT_EQ(HttpGetText(text, chunked.Host(), "/", o), 5000);
}

TEST(HttpGet, SilentServerTimesOut)
{
    TestServer server("", TestServer::Mode::Silent);
    platform::HttpGetOptions o;
    o.connectTimeoutMs = 5000;
    // The connection is made quickly, so it is the total limit of 300 ms, not the connect limit,
    // that ends this fetch.
    o.totalTimeoutMs = 300;
    std::string text = "old";
    EXPECT_EQ(HttpGetText(text, server.Host(), "/", o), 0);
    EXPECT_TRUE(text.empty());
}

TEST(HttpGet, UnreachableHostAndBadInputGiveZero)
{
    // A port on which nothing listens.
    int port = 0;
    {
        TestServer probe(Response("200 OK", ""));
        port = std::stoi(probe.Host().substr(10));
    }
    std::string text = "old";
    EXPECT_EQ(HttpGetText(text, "127.0.0.1:" + std::to_string(port), "/", Quick()), 0);
    EXPECT_TRUE(text.empty());

    for (const char* host : {"", "user@127.0.0.1", "127.0.0.1/x", "a b", "host\r\nX: y"})
    {
        text = "old";
        EXPECT_EQ(HttpGetText(text, host, "/", Quick()), 0) << host;
        EXPECT_TRUE(text.empty());
    }
    TestServer server(Response("200 OK", "ok"));
    EXPECT_EQ(HttpGetText(text, server.Host(), "/a b", Quick()), 0);
    EXPECT_EQ(HttpGetText(text, server.Host(), "/a\r\nX: y", Quick()), 0);
    // Has to stand before the valid fetch below: the count of 0 shows that both bad paths were
    // refused before any connection was made.
    EXPECT_EQ(server.Connections(), 0);
    // A path without its leading slash gets one.
    EXPECT_EQ(HttpGetText(text, server.Host(), "vmr/", Quick()), 2);
    EXPECT_EQ(server.Request().rfind("GET /vmr/ HTTP/1.1\r\n", 0), 0u);
}
