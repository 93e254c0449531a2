// Persistent connections of the stand-in site: which requests keep a
// connection, which close it, and faults on a kept connection.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/inet.h"
#include "site/stand_in_site.h"
#include "site_test_support.h"

namespace {

using site::FaultKind;
using site::StandInSite;

// One client socket that reads replies one at a time by their Content-Length.
class RawConnection {
 public:
  // Connects at once to the loopback port and records in connected_ whether that worked, so Send
  // reports failure on a socket that never connected. The five-second receive timeout makes every
  // recv in this class return an error instead of blocking when the site neither answers nor
  // closes, so a hung site fails the test rather than hanging it.
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() { close(fd_); }

  bool Send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a connection the site already closed into an error return
    // instead of a SIGPIPE that would end the test process; a short write also counts as failure.
    return connected_ && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // The head and body of the next reply; empty when the connection ended first.
  std::string ReadReply() {
    size_t headEnd;
    // Reads until the blank line that ends the head. If the site closes or the timeout passes
    // first, the bytes read so far stay in buffer_ and the empty result tells the caller no whole
    // reply arrived.
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return {};
    }
    const std::string head = buffer_.substr(0, headEnd + 4);
    const size_t at = head.find("Content-Length: ");
    // Only this exact spelling of the header is found; a head without it counts as having no body.
    // Example: "Content-Length: 5" gives 5, so the reply spans head.size() + 5 bytes, and stoul
    // stops at the CR after the digits.
    const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    while (buffer_.size() < head.size() + length) {
      if (!Fill()) return {};
    }
    std::string reply = buffer_.substr(0, head.size() + length);
    // Only this reply's bytes are removed, so bytes the site already sent for a following
    // pipelined request stay buffered for the next ReadReply.
    buffer_.erase(0, reply.size());
    return reply;
  }

  // The site closed its side (a FIN or a reset) with nothing more to read.
  bool EndsWithoutMoreBytes() {
    char byte;
    // One byte under the receive timeout: 0 is an orderly close and ECONNRESET a reset; a received
    // byte or a timeout both give false.
    const ssize_t n = recv(fd_, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

 private:
  bool Fill() {
    char chunk[8192];
    // Close, reset and timeout all return false alike; callers treat each as the connection having
    // ended.
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

std::string Request(const std::string& version, const std::string& extra, const std::string& path = "/publisher/home") {
  return "GET " + path + " " + version + "\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

class SiteConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }
  void TearDown() override { server.Stop(); }

  // The ids come in the order the site recorded the requests; equal ids mean two requests shared
  // one connection.
  std::vector<int> ConnectionIds() {
    std::vector<int> ids;
    for (const site::RecordedRequest& request : server.Requests()) ids.push_back(request.connection);
    return ids;
  }

  StandInSite server;
};

// HTTP/1.1 keeps the connection unless it says close, HTTP/1.0 closes it unless it says
// keep-alive. The third and sixth cases show the header name and token are matched without case
// and found inside a comma list. The reply's status line is HTTP/1.1 whatever version was asked.
TEST_F(SiteConnectionsTest, TheClientsVersionAndConnectionHeaderDecideWhetherTheConnectionStays) {
  const struct {
    const char* version;
    const char* extra;  // header lines, each ended by CR LF
    bool kept;
  } cases[] = {
      {"HTTP/1.1", "", true},
      {"HTTP/1.1", "Connection: close\r\n", false},
      {"HTTP/1.1", "connection: TE, Close\r\n", false},
      {"HTTP/1.0", "", false},
      {"HTTP/1.0", "Connection: keep-alive\r\n", true},
      {"HTTP/1.0", "Connection: Keep-Alive, TE\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.extra);
    // Clearing first leaves only this case's requests, so a count of 2 below means exactly the two
    // requests sent here.
    server.ClearRequests();
    RawConnection connection(server.Port());
    ASSERT_TRUE(connection.Send(Request(c.version, c.extra)));
    const std::string first = connection.ReadReply();
    // rfind at position 0 is a prefix check on the whole reply.
    ASSERT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << first;
    EXPECT_NE(first.find(c.kept ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n"), std::string::npos)
        << first;
    if (c.kept) {
      // A second answer on the same socket is only possible if the site really kept the
      // connection; both recorded requests then carry one id.
      ASSERT_TRUE(connection.Send(Request(c.version, c.extra)));
      EXPECT_EQ(connection.ReadReply().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
      const std::vector<int> ids = ConnectionIds();
      ASSERT_EQ(ids.size(), 2u);
      EXPECT_EQ(ids[0], ids[1]);
    } else {
      EXPECT_TRUE(connection.EndsWithoutMoreBytes());
    }
  }
  // Every connection got its own id, counting up.
  RawConnection another(server.Port());
  ASSERT_TRUE(another.Send(Request("HTTP/1.1", "Connection: close\r\n")));
  another.ReadReply();
  // The six cases opened six connections before this one, and ClearRequests left the count of
  // connections alone, so this seventh connection's id is 6 + 1 = 7.
  EXPECT_EQ(ConnectionIds().back(), static_cast<int>(std::size(cases)) + 1);
}

// Requests sent in one go (pipelined), a POST body among them, are answered
// one after the other on the same connection.
TEST_F(SiteConnectionsTest, BytesPastOneRequestStartTheNext) {
  // Content-Length 5 covers exactly "hello", so the site must stop reading the body there and take
  // the following "GET" as the start of the next request.
  const std::string post = "POST /publisher/help HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";
  RawConnection connection(server.Port());
  // All three requests leave in a single send; the replies must come back in request order: 200,
  // 200, then 404 for the unknown path.
  ASSERT_TRUE(connection.Send(post + Request("HTTP/1.1", "") + Request("HTTP/1.1", "", "/nothing-here")));
  EXPECT_EQ(connection.ReadReply().rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(connection.ReadReply().rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(connection.ReadReply().rfind("HTTP/1.1 404", 0), 0u);
  const std::vector<site::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body, "hello");
  EXPECT_EQ(requests[1].requestLine, "GET /publisher/home HTTP/1.1");
  EXPECT_EQ(requests[2].connection, requests[0].connection);
}

// A fault that ends the reply early ends the kept connection too.
TEST_F(SiteConnectionsTest, AFaultOnAKeptConnectionEndsIt) {
  // Drop and ResetMidBody cut the reply short, so ReadReply returns empty; CloseAfterReply sends
  // the whole reply and only then closes.
  for (FaultKind kind : {FaultKind::Drop, FaultKind::ResetMidBody, FaultKind::CloseAfterReply}) {
    SCOPED_TRACE(static_cast<int>(kind));
    RawConnection connection(server.Port());
    ASSERT_TRUE(connection.Send(Request("HTTP/1.1", "")));
    // The first request goes out before the fault is set, so the fault hits the second request on
    // an already kept connection.
    ASSERT_FALSE(connection.ReadReply().empty());
    server.SetFault("/publisher/home", {.kind = kind, .times = 1});
    ASSERT_TRUE(connection.Send(Request("HTTP/1.1", "")));
    const std::string reply = connection.ReadReply();
    // Only the close fault lets its reply out whole, still saying keep-alive.
    EXPECT_EQ(reply.empty(), kind != FaultKind::CloseAfterReply) << reply;
    if (!reply.empty()) {
      EXPECT_NE(reply.find("Connection: keep-alive"), std::string::npos);
    }
    // Whatever the kind, the site must close its side afterwards instead of waiting for another
    // request.
    EXPECT_TRUE(connection.EndsWithoutMoreBytes());
  }
}

TEST_F(SiteConnectionsTest, StopEndsAnIdleKeptConnectionAtOnce) {
  RawConnection connection(server.Port());
  ASSERT_TRUE(connection.Send(Request("HTTP/1.1", "")));
  ASSERT_FALSE(connection.ReadReply().empty());
  const auto start = std::chrono::steady_clock::now();
  server.Stop();
  // Two seconds stays below RawConnection's five-second receive timeout, so a Stop that waited on
  // the idle connection fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(connection.EndsWithoutMoreBytes());
}

// A libcurl handle reuses its connection; after the close fault it opens a
// new one and the request still succeeds.
TEST_F(SiteConnectionsTest, ACurlHandleKeepsItsConnectionUntilTheSiteClosesIt) {
  inet::EnsureReady();
  const struct {
    bool closeFault;
    bool sameConnection;
  } cases[] = {{false, true}, {true, false}};
  // The easy handle keeps its connection between performs; with the close fault the first reply
  // ends the connection, so the second perform opens a new one and the two ids differ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closeFault ? "close fault" : "no fault");
    server.ClearRequests();
    if (c.closeFault) server.SetFault("/publisher/home", {.kind = FaultKind::CloseAfterReply, .times = 1});
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, (site_test::Base(server) + "/publisher/home").c_str());
    // An empty proxy string makes libcurl ignore proxy environment variables, so requests go
    // straight to the loopback site.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, site_test::AppendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    // Both performs append to the same body string; only each status is checked.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
      long status = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      EXPECT_EQ(status, 200);
    }
    curl_easy_cleanup(h);
    const std::vector<int> ids = ConnectionIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0] == ids[1], c.sameConnection);
  }
}

}  // namespace
