#include "gui_run.h"

#include <curl/curl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/main_window.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"

GuiRun RunOnWorkerThread(const std::function<void()>& work, bool watchGaps) {
  GuiRun run;
  std::atomic<bool> done{false};
  QElapsedTimer total;
  QElapsedTimer sinceTick;
  // A tick every 2 ms while watching: often enough to see any stall. Watching
  // costs the GUI thread wake-ups of its own, so timed runs do not watch.
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // The first tick measures from sinceTick.start(). For example, if one tick comes 2 ms after
    // the last and the next comes 35 ms later because of a stall, longestGapMs becomes 35.
    run.longestGapMs = std::max(run.longestGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
  });
  total.start();
  sinceTick.start();
  if (watchGaps) ticker.start();
  std::thread worker([&] {
    work();
    done = true;
    // Queued, so exit runs on the GUI thread from inside exec. If work ends before exec starts,
    // the event waits in the queue and exec returns as soon as it processes it.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  // Join only after exec returns, because the worker's last step is posting the exit.
  worker.join();
  ticker.stop();
  run.seconds = static_cast<double>(total.nsecsElapsed()) / 1e9;
  return run;
}

struct BenchProgram::State {
  QApplication* app = nullptr;
  site::StandInSite site;
  QtWindowServices* services = nullptr;
  MainWindow* window = nullptr;
};

BenchProgram::BenchProgram(int& argc, char** argv) : state_(new State) {
  // The offscreen platform is set only if none is given already. no_proxy is always overwritten,
  // so loopback requests go straight to the site.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("no_proxy", "127.0.0.1", 1);
  state_->app = new QApplication(argc, argv);
  inet::EnsureReady();
  // The port is read back from the site rather than assumed.
  if (!state_->site.Start(0)) std::abort();
  SetSite(LocalSiteConfig(state_->site.Port()));
  state_->services = new QtWindowServices;
  InstallWindowServices(state_->services);
  state_->window = new MainWindow(*state_->services);
  state_->window->show();
}

BenchProgram::~BenchProgram() {
  // Services are uninstalled before they are deleted, so nothing can reach freed services. The
  // QApplication goes last because the widgets need it.
  InstallWindowServices(nullptr);
  delete state_->window;
  delete state_->services;
  state_->site.Stop();
  delete state_->app;
  delete state_;
}

site::Account BenchProgram::LogInNewAccount(const std::string& name, int answers) {
  site::Account account = site::StandInSite::GenerateAccount(name, "pw", answers);
  state_->site.AddAccount(account);
  account.session = state_->site.Session(name);
  Cookie cookie;
  // The domain matches the loopback address in the site config, so the program's requests carry
  // this session.
  cookie.domain = "127.0.0.1";
  cookie.name = state_->site.SessionCookieName();
  cookie.value = account.session;
  StoreCookie(cookie);
  return account;
}

site::StandInSite& BenchProgram::Site() {
  return state_->site;
}
QtWindowServices& BenchProgram::Services() {
  return *state_->services;
}
QWidget* BenchProgram::MainWindowWidget() {
  return state_->window;
}

namespace {

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A new handle for each call gives a fresh connection every time. The return code of
// curl_easy_perform is ignored: a failed transfer returns whatever bytes arrived, possibly none.
// The POST size is given explicitly, so a body containing zero bytes is sent whole.
std::string Transfer(const std::string& url, const std::string* body, const std::string& cookie) {
  CURL* h = curl_easy_init();
  std::string reply;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  }
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  return reply;
}

}  // namespace

std::string BareGet(const std::string& url, const std::string& cookie) {
  return Transfer(url, nullptr, cookie);
}

std::string BarePost(const std::string& url, const std::string& body, const std::string& cookie) {
  return Transfer(url, &body, cookie);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // An empty list gives 0. An even count takes the upper middle value, so {1,2,3,4} gives 3.
  return values.empty() ? 0 : values[values.size() / 2];
}
