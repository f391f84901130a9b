// A hostile server answers with redirects to other protocols. Nothing may reach a local
// service through them and no local file may be read: requests and redirects speak http and
// https only.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/inet/http_functions.h"
#include "tests/support/http_test_client.h"
#include "tests/support/http_test_server.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using test::CallbackLog;
using test::Fetch;
using test::FetchResult;
using test::HttpTestServer;

// A plain TCP listener standing for a local service (a key-value store, a mail server).
class LocalService {
  public:
    LocalService() { m_listener = test::ListenOnLoopback(&m_port); }
    ~LocalService() { test::CloseSocket(m_listener); }
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    bool ok() const { return m_listener >= 0; }
    int port() const { return m_port; }

    // What a connection that arrived within `timeout` sent, or nothing when none came.
    std::optional<std::string> Received(std::chrono::milliseconds timeout) {
        int fd = test::AcceptWithin(m_listener, timeout);
        if (fd < 0)
            return std::nullopt;
        std::string bytes;
        char buffer[512];
        while (test::WaitReadable(fd, std::chrono::milliseconds(300))) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        test::CloseSocket(fd);
        return bytes;
    }

  private:
    int m_listener = -1;
    int m_port = 0;
};

TEST(HostileRedirectTest, RedirectsToOtherProtocolsReachNoLocalServiceAndNoFile) {
    test::TempProfile profile;
    HttpTestServer server;
    LocalService service;
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(service.ok());
    const std::string secretPath = profile.path() + "/secret.txt";
    const std::string secret = "the user's private words";
    std::ofstream(secretPath) << secret;

    const std::string local = "127.0.0.1:" + std::to_string(service.port());
    struct {
        const char* name;
        std::string location;
        int status = 302;
    } kCases[] = {
        {"gopher", "gopher://" + local + "/_SET%20pwned%201%0D%0A"},
        {"dict", "dict://" + local + "/SET:pwned:1"},
        {"file", "file://" + secretPath},
        {"ftp", "ftp://" + local + "/x"},
        {"telnet", "telnet://" + local + "/"},
        // A redirect that looks harmless first and turns hostile on its second hop.
        {"second hop", "/hop-to-gopher"},
        {"307 to dict", "dict://" + local + "/INFO", 307},
    };
    server.Route("/hop-to-gopher", {.redirectTo = "gopher://" + local + "/_INFO%0D%0A"});

    HINTERNET session =
        InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", INTERNET_FLAG_ASYNC);
    ASSERT_NE(session, kNullHInternet);
    CallbackLog log;
    ASSERT_TRUE(InternetSetStatusCallback(session, log.Callback()));
    int index = 0;
    for (const auto& c : kCases) {
        const std::string path = "/go-" + std::to_string(++index);
        server.Route(path, {.status = c.status, .redirectTo = c.location});

        FetchResult result = Fetch(session, log, server.HostText(), path);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error, ERROR_HTTP_REDIRECT_FAILED) << c.name;
        EXPECT_EQ(result.body.find(secret), std::string::npos) << c.name;
        std::optional<std::string> reached = service.Received(std::chrono::milliseconds(200));
        EXPECT_FALSE(reached.has_value())
            << c.name << ": the local service received \"" << reached.value_or("") << "\"";
    }
    EXPECT_TRUE(InternetCloseHandle(session));
}

// The refusal stops at the scheme: http and https redirects still work, including one that
// goes to another http server.
TEST(HostileRedirectTest, HttpRedirectsAreStillFollowed) {
    test::TempProfile profile;
    HttpTestServer first;
    HttpTestServer second;
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    first.Route("/away", {.redirectTo = second.Url("/here.htm")});
    second.Route("/here.htm", {.body = "landed"});

    HINTERNET session =
        InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", INTERNET_FLAG_ASYNC);
    ASSERT_NE(session, kNullHInternet);
    CallbackLog log;
    ASSERT_TRUE(InternetSetStatusCallback(session, log.Callback()));
    FetchResult result = Fetch(session, log, first.HostText(), "/away");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "landed");
    EXPECT_TRUE(InternetCloseHandle(session));
}

}  // namespace
}  // namespace lumexo
