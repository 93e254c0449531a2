#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "site/account.h"
#include "site/request_head.h"
#include "site/site_faults.h"
#include "site/site_routes.h"
#include "text/gbk_text.h"

// A small HTTP server of ours that behaves like the parts of the Q&A site the
// program relies on, in GBK: the mobile login page, the answer-list pages, the
// hide endpoint and the publisher's pages. Tests, benchmarks and the demo talk
// to it on 127.0.0.1.
//
// It is its own HTTP/1.0 and 1.1 server (one thread per connection, kept
// alive between requests as the client asks): reading the raw bytes is what
// lets it keep the headers in wire order and inject faults at byte level.
namespace site {

class TlsIdentity;

class StandInSite {
 public:
  StandInSite();   // not started
  ~StandInSite();  // stops
  StandInSite(const StandInSite&) = delete;
  StandInSite& operator=(const StandInSite&) = delete;

  // 127.0.0.1 only; 0 = a free port; returns when listening.
  bool Start(int port = 0);
  // Idempotent; also ends stalled requests promptly.
  void Stop();
  int Port() const;
  // TLS on 127.0.0.1, besides or instead of Start; both listeners share the
  // accounts, faults and request record. The certificate is made on the
  // first call, self-signed for the site's host names, localhost and
  // 127.0.0.1; a client trusts CertificatePem() to verify it. Its validity
  // window is moved by `validityShift` (TlsIdentity::Create).
  bool StartTls(int port = 0, std::chrono::seconds validityShift = {});
  int TlsPort() const;
  std::string CertificatePem() const;     // empty before StartTls
  std::string SessionCookieName() const;  // "BDUSS"

  void AddAccount(Account account);
  // An account of n answers with generated ids, check codes and Chinese/Latin titles.
  static Account GenerateAccount(std::string name, std::string password, int n);
  // The demo account: "demo"/"demo", 60 answers whose titles share Chinese and
  // Latin keywords, one title with HTML entities.
  static Account DemoAccount();
  // Current state (hidden flags).
  std::vector<Answer> Answers(const std::string& accountName) const;
  // The value of the account's session cookie (empty: no such account).
  std::string Session(const std::string& accountName) const;

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

  // path without query, e.g. "/uhome/answer" or "/submit/user".
  void SetFault(const std::string& path, Fault fault);
  void ClearFaults();

  // A fixed reply for GET of `path` (a same-server baseline for benchmarks).
  void AddStaticRoute(const std::string& path, Bytes body, std::string contentType = "text/html; charset=gbk");

  // The answer-list page the site would serve now for this session and "pn".
  Bytes AnswerPage(const std::string& session, int pageOffset) const;

 private:
  struct Connection;
  struct Listener {
    int socket = -1;
    int port = 0;
    bool tls = false;
    std::thread thread;
  };

  bool Listen(Listener& listener, int port);
  void AcceptLoop(Listener& listener);
  void Serve(int socket, int connectionId, bool tls);
  bool WaitOrStop(int milliseconds) const;

  SiteRoutes routes_;
  FaultTable faults_;
  mutable std::mutex requestsMutex_;
  std::vector<RecordedRequest> requests_;
  std::atomic<int> connectionsSoFar_{0};

  mutable std::mutex stopMutex_;
  mutable std::condition_variable stopped_;
  std::atomic<bool> stopping_{false};
  int wakePipe_[2] = {-1, -1};
  Listener plain_;
  Listener tls_;
  std::unique_ptr<TlsIdentity> tlsIdentity_;
  std::mutex connectionsMutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace site
