// The stand-in site over TLS, checked by libcurl with verification on and
// only the site's own certificate trusted.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/inet.h"
#include "site/stand_in_site.h"
#include "site_test_support.h"
#include "text/fixed_texts.h"

namespace {

using site::FaultKind;
using site::StandInSite;

// Each test starts the TLS listener, and pem holds the certificate the site presents; every handle
// trusts that certificate as its only authority.
class SiteTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inet::EnsureReady();
    ASSERT_TRUE(server.StartTls());
    // The PEM must begin with a certificate header before any handle is built from it.
    pem = server.CertificatePem();
    ASSERT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 30));
  }
  void TearDown() override { server.Stop(); }

  std::string Url(const std::string& host, const std::string& target) {
    return "https://" + host + ":" + std::to_string(server.TlsPort()) + target;
  }

  // A handle that trusts the site's certificate alone and sends `host` to 127.0.0.1.
  CURL* Handle(const std::string& host, curl_slist** resolve, long maxVersion = CURL_SSLVERSION_MAX_DEFAULT) {
    // The caller owns the returned handle and the list placed in *resolve; both must be freed
    // after the last transfer, as every test does.
    CURL* h = curl_easy_init();
    *resolve = curl_slist_append(nullptr, (host + ":" + std::to_string(server.TlsPort()) + ":127.0.0.1").c_str());
    // CURL_BLOB_COPY makes libcurl copy the PEM, so the blob on the stack need not outlive this
    // call.
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    // A null CAPATH keeps any directory of authorities out, leaving the blob as the only trust
    // source.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // A value of 2 requires the certificate to match the host name.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // TLS 1.2 in the low bits is the minimum version; maxVersion sets the maximum.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2 | maxVersion);
    curl_easy_setopt(h, CURLOPT_RESOLVE, *resolve);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, site_test::AppendTo);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, site_test::AppendTo);
    return h;
  }

  // The write and header targets are set per call, so one handle can be performed several times,
  // each into a fresh reply.
  site_test::CurlReply Perform(CURL* h, const std::string& url) {
    site_test::CurlReply reply;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    reply.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
  }

  StandInSite server;
  std::string pem;
};

// Two handles share an SSL session cache: the second, on a new connection,
// resumes the first one's session; each handle keeps its own connection.
TEST_F(SiteTlsTest, AVerifyingClientFetchesPagesKeepsItsConnectionAndResumesItsSession) {
  const struct {
    const char* name;
    long maxVersion;
  } versions[] = {{"TLS 1.2", CURL_SSLVERSION_MAX_TLSv1_2}, {"TLS 1.3", CURL_SSLVERSION_MAX_TLSv1_3}};
  const std::string cookie = server.SessionCookieName() + "=" + server.Session("alice");
  for (const auto& version : versions) {
    SCOPED_TRACE(version.name);
    server.ClearRequests();
    CURLSH* share = curl_share_init();
    // Only SSL sessions are shared, not connections, so second opens its own connection but can
    // resume the session first negotiated.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_slist* resolve[2] = {};
    // Both handles use the same name and port, so the session cached by first matches second's
    // connection.
    CURL* first = Handle("zhidao.baidu.com", &resolve[0], version.maxVersion);
    CURL* second = Handle("zhidao.baidu.com", &resolve[1], version.maxVersion);
    for (CURL* h : {first, second}) {
      curl_easy_setopt(h, CURLOPT_SHARE, share);
      curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
    }
    const site_test::CurlReply page = Perform(first, Url("zhidao.baidu.com", "/uhome/answer?pn=0"));
    ASSERT_EQ(page.code, CURLE_OK) << curl_easy_strerror(page.code);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(site_test::Occurrences(page.body, fixed::AnswerIdLeft()), 25);
    // The second transfer on first reuses its connection, giving requests[0] and requests[1] one
    // id.
    EXPECT_EQ(Perform(first, Url("zhidao.baidu.com", "/uhome/answer?pn=25")).code, CURLE_OK);
    EXPECT_EQ(Perform(second, Url("zhidao.baidu.com", "/uhome/answer?pn=50")).code, CURLE_OK);
    for (CURL* h : {first, second}) curl_easy_cleanup(h);
    for (curl_slist* list : resolve) curl_slist_free_all(list);
    curl_share_cleanup(share);

    const std::vector<site::RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const site::RecordedRequest& request : requests) {
      EXPECT_TRUE(request.tls);
      EXPECT_EQ(site::HeaderValue(request, "Host"), "zhidao.baidu.com:" + std::to_string(server.TlsPort()));
    }
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_NE(requests[2].connection, requests[0].connection);
    // The first connection makes a full handshake; the third request, on second's new connection,
    // must resume the cached session.
    EXPECT_FALSE(requests[0].tlsResumed);
    EXPECT_TRUE(requests[2].tlsResumed);
  }
}

// The certificate holds a few exact names, localhost and a name one label wide under the domain. A
// name that only begins with a held name fails, and so do two labels in place of one, as a
// wildcard matches a single label.
TEST_F(SiteTlsTest, VerificationFailsForANameTheCertificateDoesNotHoldOrWithoutTrustingIt) {
  const struct {
    const char* host;
    bool trust;
    CURLcode expected;
  } cases[] = {
      {"wappass.baidu.com", true, CURLE_OK},
      {"any.baidu.com", true, CURLE_OK},
      {"localhost", true, CURLE_OK},
      {"zhidao.baidu.com.evil.example", true, CURLE_PEER_FAILED_VERIFICATION},
      {"a.b.baidu.com", true, CURLE_PEER_FAILED_VERIFICATION},
      {"zhidao.baidu.com", false, CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.trust ? "" : " untrusted"));
    curl_slist* resolve = nullptr;
    CURL* h = Handle(c.host, &resolve);
    if (!c.trust) {
      // The system's store: it does not hold the site's certificate.
      curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, nullptr);
    }
    EXPECT_EQ(Perform(h, Url(c.host, "/publisher/home")).code, c.expected);
    curl_easy_cleanup(h);
    curl_slist_free_all(resolve);
  }
}

// Without a session cookie the site answers with a redirect to its login page on the same https
// origin, carrying the asked URL percent-encoded: ":" becomes %3A, "/" %2F, "?" %3F and "=" %3D.
TEST_F(SiteTlsTest, WithoutASessionTheLoginPageIsOnTheSameHttpsHost) {
  curl_slist* resolve = nullptr;
  CURL* h = Handle("zhidao.baidu.com", &resolve);
  const site_test::CurlReply reply = Perform(h, Url("zhidao.baidu.com", "/uhome/answer?pn=0"));
  curl_easy_cleanup(h);
  curl_slist_free_all(resolve);
  EXPECT_EQ(reply.status, 302);
  const std::string origin = "https://zhidao.baidu.com:" + std::to_string(server.TlsPort());
  const std::string encodedOrigin = "https%3A%2F%2Fzhidao.baidu.com%3A" + std::to_string(server.TlsPort());
  EXPECT_NE(reply.headers.find("Location: " + origin + "/passport?login&tpl=zd&u=" + encodedOrigin +
                               "%2Fuhome%2Fanswer%3Fpn%3D0\r\n"),
            std::string::npos)
      << reply.headers;
}

TEST_F(SiteTlsTest, FaultsActOverTlsAsOverPlainHttp) {
  const struct {
    FaultKind kind;
    CURLcode expected;
  } cases[] = {
      {FaultKind::Drop, CURLE_RECV_ERROR},
      {FaultKind::ResetMidBody, CURLE_RECV_ERROR},
      {FaultKind::Stall, CURLE_OPERATION_TIMEDOUT},
      {FaultKind::ErrorStatus, CURLE_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The 503 status only matters for ErrorStatus, and times = 1 limits each case's fault to this
    // one request.
    server.SetFault("/publisher/home", {.kind = c.kind, .status = 503, .times = 1});
    curl_slist* resolve = nullptr;
    CURL* h = Handle("zhidao.baidu.com", &resolve);
    // One second instead of ten makes the Stall case end quickly with a timeout.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 1000L);
    const site_test::CurlReply reply = Perform(h, Url("zhidao.baidu.com", "/publisher/home"));
    EXPECT_EQ(reply.code, c.expected) << curl_easy_strerror(reply.code);
    if (c.kind == FaultKind::ErrorStatus) {
      EXPECT_EQ(reply.status, 503);
    }
    curl_easy_cleanup(h);
    curl_slist_free_all(resolve);
  }
}

// Plain and TLS listeners side by side share one record and one count of connections.
TEST_F(SiteTlsTest, PlainAndTlsServeTheSameSite) {
  // Start adds the plain listener next to the TLS one; requests are cleared once both are running.
  ASSERT_TRUE(server.Start());
  server.ClearRequests();
  EXPECT_EQ(site_test::Get(site_test::Base(server) + "/publisher/home").status, 200);
  curl_slist* resolve = nullptr;
  CURL* h = Handle("zhidao.baidu.com", &resolve);
  EXPECT_EQ(Perform(h, Url("zhidao.baidu.com", "/publisher/home")).status, 200);
  curl_easy_cleanup(h);
  curl_slist_free_all(resolve);
  const std::vector<site::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].tls);
  EXPECT_TRUE(requests[1].tls);
  // The plain and TLS connections get different ids from one shared count, and both requests land
  // in one record.
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

}  // namespace
