#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "run/run_control.h"
#include "settings/settings_scope.h"
#include "site/stand_in_site.h"

// Adds the account to the site and puts its session cookie in the shared
// store, as a login does.
inline void LogInTo(site::StandInSite& site, const site::Account& account) {
  site.AddAccount(account);
  Cookie cookie;
  cookie.domain = "127.0.0.1";
  cookie.name = site.SessionCookieName();
  cookie.value = site.Session(account.name);
  StoreCookie(cookie);
}

// The requests the site received for paths that start with `pathPrefix`.
inline std::vector<site::RecordedRequest> RequestsTo(const site::StandInSite& site, const std::string& pathPrefix) {
  std::vector<site::RecordedRequest> out;
  for (const auto& r : site.Requests()) {
    if (r.requestLine.find(" " + pathPrefix) != std::string::npos) out.push_back(r);
  }
  return out;
}

// Starts `site` on a free loopback port with the program's configuration
// pointed at it and a clean cookie store; `settings` holds what to put back.
inline void StartLocalSite(std::optional<SettingsScope>& settings, site::StandInSite& site) {
  settings.emplace();
  inet::EnsureReady();
  LinkStopToTransport();  // as each program does at start-up
  ClearCookies();
  ASSERT_TRUE(site.Start(0));
  SetSite(LocalSiteConfig(site.Port()));
}

// A stand-in site on a free loopback port, the program's configuration pointed
// at it, an in-memory window, and a clean cookie store.
class SiteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartLocalSite(settings, site));
    InstallWindowServices(&window);
  }

  void TearDown() override {
    settings.reset();
    site.Stop();
  }

  void LogIn(const site::Account& account) { LogInTo(site, account); }
  std::vector<site::RecordedRequest> RequestsTo(const std::string& pathPrefix) {
    return ::RequestsTo(site, pathPrefix);
  }
  // Waits up to 10 s until the site has received `count` requests for the path.
  bool WaitForRequests(const std::string& pathPrefix, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RequestsTo(pathPrefix).size() < count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::optional<SettingsScope> settings;
  site::StandInSite site;
  MemoryWindowServices window;
};
