#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "site/account.h"
#include "site/http_wire.h"
#include "site/request_head.h"
#include "site/site_faults.h"
#include "text/gbk_text.h"

// What the stand-in site answers to a whole request: the login, the answer
// pages, the hide, the publisher's pages and fixed routes, over the accounts
// it holds.
namespace site {

class SiteRoutes {
 public:
  static constexpr const char* kSessionCookie = "BDUSS";

  // The reply to `request` (path and query already split off its target).
  // `fault` is passed for the faults that shape the page itself.
  SiteReply Handle(const RecordedRequest& request, const std::string& path, const std::string& query,
                   const Fault& fault);

  void AddAccount(Account account);
  std::vector<Answer> Answers(const std::string& accountName) const;
  std::string Session(const std::string& accountName) const;
  void AddStaticRoute(const std::string& path, Bytes body, std::string contentType);
  Bytes AnswerPage(const std::string& session, int pageOffset, bool breakOneTitle) const;

 private:
  SiteReply Route(const RecordedRequest& request, const std::string& path, const std::string& query,
                  const Fault& fault) const;
  SiteReply HandleHide(const RecordedRequest& request, const std::string& query);
  SiteReply HandleLogin(const RecordedRequest& request, const std::string& query);

  mutable std::mutex mutex_;
  std::vector<Account> accounts_;
  std::map<std::string, std::pair<Bytes, std::string>> staticRoutes_;
};

// The value of the session cookie in the request's Cookie headers; empty when none.
std::string SessionOf(const RecordedRequest& request);

}  // namespace site
