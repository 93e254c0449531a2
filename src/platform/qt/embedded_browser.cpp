#include "platform/qt/embedded_browser.h"

#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include "net/address_policy.h"
#include "net/cookie_rules.h"
#include "platform/qt/browser_cookie_mirror.h"
#include "platform/qt/gbk_qstring.h"

namespace {

// An off-the-record profile forgets every HSTS answer when the process ends,
// so the login page, its form's target and everything they load would go out
// over http first, where anyone on the path can read or rewrite them. The
// upgrade is made here, before any byte is sent, for main frames, frames and
// subresources alike.
class UpgradeToHttps : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl secure = SecureAddress(info.requestUrl());
    if (secure != info.requestUrl()) info.redirect(secure);
  }
};

}  // namespace

bool IsLoopbackHost(const QString& host) {
  return inet::IsLoopbackHost(host.toStdString());
}

QUrl SecureAddress(const QUrl& url) {
  // A page's WebSocket carries the same cookies as its requests.
  const bool http = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
  const bool ws = url.scheme().compare(QLatin1String("ws"), Qt::CaseInsensitive) == 0;
  if ((!http && !ws) || IsLoopbackHost(url.host())) return url;
  QUrl secure = url;
  secure.setScheme(http ? QStringLiteral("https") : QStringLiteral("wss"));
  if (secure.port() == 80) secure.setPort(-1);
  return secure;
}

QWebEngineProfile* SharedBrowserProfile() {
  static QWebEngineProfile* profile = [] {
    // No storage name: an off-the-record profile.
    auto* p = new QWebEngineProfile();
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    p->setUrlRequestInterceptor(new UpgradeToHttps(p));
    new BrowserCookieMirror(p->cookieStore(), p);
    return p;
  }();
  return profile;
}

EmbeddedBrowser::EmbeddedBrowser(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new QWebEnginePage(SharedBrowserProfile(), this);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  setPage(page);
  setZoomFactor(1.0);
  connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { statusText_ = url; });
  connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    newWindowAddress_ = request.requestedUrl();
    if (newWindowHandler_) newWindowHandler_();
    newWindowAddress_.clear();
    // Left unhandled: the page's createWindow gives no window, so nothing else opens.
  });
  // Never accepted: a login page whose certificate fails is exactly what an
  // attacker on the path would show. Refused, and said in the connection.
  connect(page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
    auto refused = error;
    refused.rejectCertificate();
    rejectedUrl_ = error.url();
    rejectedDetail_ = error.description();
    UpdateConnection();
  });
  // The address changes as soon as a navigation starts, before the engine has
  // judged the new host's certificate: until the load ends it is only "opening".
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    rejectedUrl_.clear();
    rejectedDetail_.clear();
    loading_ = true;
    UpdateConnection();
  });
  connect(page, &QWebEnginePage::urlChanged, this, [this] { UpdateConnection(); });
  // A page that replaces the one on screen does so in the middle of its load,
  // where no other signal marks it.
  connect(page, &QWebEnginePage::loadProgress, this, [this] { UpdateConnection(); });
  connect(page, &QWebEnginePage::loadFinished, this, [this] {
    loading_ = false;
    UpdateConnection();
  });
}

QUrl NewWindowTarget(const QUrl& requested) {
  QUrl secure = SecureAddress(requested);
  if (!secure.isValid() || secure.host().isEmpty()) return {};
  const QString scheme = secure.scheme().toLower();
  if (scheme == QLatin1String("https")) return secure;
  if (scheme == QLatin1String("http") && IsLoopbackHost(secure.host())) return secure;
  return {};
}

BrowserConnection ConnectionOf(const QUrl& page, const QUrl& rejected, const QString& detail, bool loading) {
  BrowserConnection c;
  const QString scheme = page.scheme().toLower();
  const QString host = page.host(QUrl::FullyEncoded);
  if (host.isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return c;
  c.host = host;
  if (!rejected.isEmpty() && rejected.host(QUrl::FullyEncoded) == host) {
    c.kind = BrowserConnection::Kind::CertificateRejected;
    c.detail = detail;
  } else if (scheme == QLatin1String("http")) {
    c.kind = BrowserConnection::Kind::Plain;
  } else {
    c.kind = loading ? BrowserConnection::Kind::Opening : BrowserConnection::Kind::Secure;
  }
  return c;
}

void EmbeddedBrowser::UpdateConnection() {
  // url() names a navigation the moment it is asked for, long before its page
  // (if ever) replaces the one on screen; the history's current entry is the
  // page committed, the one shown.
  const QUrl shown = page()->history()->currentItem().url();
  const bool pending = loading_ && shown != url();
  BrowserConnection now;
  if (!pending) {
    now = ConnectionOf(url(), rejectedUrl_, rejectedDetail_, loading_);
    if (!loading_) settled_ = now;
  } else if (!settled_.host.isEmpty() && settled_.host == shown.host(QUrl::FullyEncoded)) {
    now = settled_;
  } else {
    now = ConnectionOf(shown, {}, {}, true);
  }
  if (now.kind == connection_.kind && now.host == connection_.host && now.detail == connection_.detail) return;
  connection_ = now;
  emit connectionChanged();
}

void EmbeddedBrowser::SetAddress(const Text& address) {
  setUrl(QUrl(FromGbk(TextOf(address))));
}

Text EmbeddedBrowser::StatusText() const {
  return GbkFromUtf16(statusText_.toStdU16String());
}
