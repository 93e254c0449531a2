#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <functional>

#include "text/gbk_text.h"

class QWebEngineProfile;

// The process's one browser profile: off the record (cookies, cache and
// storage in memory only, nothing under $HOME) and mirrored into the shared
// cookie store. Every request it makes goes through SecureAddress first. Made
// on first use on the GUI thread.
QWebEngineProfile* SharedBrowserProfile();

// 127.0.0.0/8, ::1 or localhost: the only hosts the browser reaches over
// plain http.
bool IsLoopbackHost(const QString& host);
// Where a request from the browser really goes: http (and ws) to any other
// host becomes https (wss) to the same host, port (80 becomes the default),
// path and query.
// Anything else is returned as it is.
QUrl SecureAddress(const QUrl& url);

// Where the login window goes when its page asks for a new window: the
// address as SecureAddress makes it when that is https, or http on this
// machine; an empty address (open nothing) for anything else: data:,
// javascript:, blob:, file:, about:, a relative or hostless address. Such a
// page would take the whole window with nothing in the strip to tell it apart.
QUrl NewWindowTarget(const QUrl& requested);

// How the page now shown reached us: its host and whether the connection is
// encrypted with a certificate that passed the checks.
struct BrowserConnection {
  enum class Kind {
    None,                 // nothing loaded yet, or a local page (about:, data:)
    Opening,              // https, still loading: nothing is claimed before the certificate is judged
    Secure,               // https, loaded, certificate accepted by the engine's checks
    Plain,                // http (loopback only: everything else is upgraded)
    CertificateRejected,  // https, but the certificate failed; the page was refused
  };
  Kind kind = Kind::None;
  QString host;    // as on the wire: an international name in its xn-- form
  QString detail;  // for a rejected certificate: the engine's description
};

// The connection of a page at `page`, given the address whose certificate was
// refused during its load (empty: none), the engine's words for it, and
// whether the page is still loading.
BrowserConnection ConnectionOf(const QUrl& page, const QUrl& rejected, const QString& detail, bool loading);

// The embedded browser: a web view on the shared profile with the status text
// and new-window event the login window relies on.
class EmbeddedBrowser : public QWebEngineView {
  Q_OBJECT

 public:
  explicit EmbeddedBrowser(QWidget* parent = nullptr);

  // Navigates in place; no target frame, post data or extra headers.
  void SetAddress(const Text& address);
  // The last text the page reported: the link under the pointer, or empty.
  Text StatusText() const;
  // While the new-window handler runs: the address the new window asks for.
  QUrl NewWindowAddress() const { return newWindowAddress_; }
  // Runs when the page is about to open a new window (a link with a target of
  // its own, window.open). No new window opens.
  void SetNewWindowHandler(std::function<void()> handler) { newWindowHandler_ = std::move(handler); }
  // The host and connection of the page on screen. While a navigation is
  // pending, the page before it is still shown, and so are its host and state;
  // the new host shows from the moment its page replaces the old one.
  BrowserConnection Connection() const { return connection_; }

 signals:
  void connectionChanged();

 private:
  void UpdateConnection();

  BrowserConnection connection_;
  // The connection of the last page whose load ended, kept while a later one is pending.
  BrowserConnection settled_;
  // The certificate refused during the current load, by the address it was for.
  QUrl rejectedUrl_;
  QString rejectedDetail_;
  bool loading_ = false;
  QString statusText_;
  QUrl newWindowAddress_;
  std::function<void()> newWindowHandler_;
};
