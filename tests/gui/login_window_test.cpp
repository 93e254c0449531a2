#include "app/login_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "gui_test_support.h"
#include "login_test_server.h"
#include "net/cookie_store.h"
#include "net/simple_get.h"
#include "platform/qt/embedded_browser.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "settings/settings_scope.h"
#include "text/fixed_texts.h"

namespace {

class LoginWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.emplace();
    SetSite(LocalSiteConfig(server.Port()));
    ClearCookies();
    InstallWindowServices(&services);
    services.SetWindowFactory(Control::LoginWindow, [this] {
      window = new LoginWindow(
          services, [this] { ++closeRequests; }, [] { OnLoginConfirmed(); });
      return window.data();
    });
  }
  void TearDown() override {
    delete window.data();
    Settle();
    settings.reset();
  }

  // Makes the window as the modal load would, without entering its loop.
  LoginWindow* Open() {
    window = new LoginWindow(
        services, [this] { ++closeRequests; }, [] { OnLoginConfirmed(); });
    window->show();
    return window;
  }
  bool WaitForPage(const QString& path) {
    return WaitUntil([&] { return window && window->Browser()->url().path() == path && !loading; }, 20000);
  }
  void TrackLoading() {
    QObject::connect(window->Browser(), &QWebEngineView::loadStarted, [this] { loading = true; });
    QObject::connect(window->Browser(), &QWebEngineView::loadFinished, [this] { loading = false; });
    loading = true;
  }
  QVariant RunScript(const QString& script) {
    QVariant result;
    bool done = false;
    window->Browser()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    WaitUntil([&] { return done; });
    return result;
  }
  bool HasSessionCookie() {
    auto cookies = StoredCookies();
    return std::any_of(cookies.begin(), cookies.end(), [](const Cookie& c) {
      return c.name == LoginTestServer::kSessionName && c.value == LoginTestServer::kSessionValue;
    });
  }

  std::optional<SettingsScope> settings;
  LoginTestServer server;
  QtWindowServices services;
  QPointer<LoginWindow> window;
  int closeRequests = 0;
  bool loading = false;
};

// Keeps the first bytes of every connection made to it on 127.0.0.1 and
// answers nothing: a request line when the browser spoke plain http, a TLS
// handshake record (0x16) when it spoke https. The tests reach it by names
// under .test, which the test program maps to 127.0.0.1.
class FirstBytesListener {
 public:
  FirstBytesListener() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const size_t index = received_.size();
        received_.emplace_back();
        QObject::connect(socket, &QTcpSocket::readyRead,
                         [this, socket, index] { received_[index] += socket->readAll(); });
      }
    });
  }
  int Port() const { return server_.serverPort(); }
  int Count(const std::function<bool(const QByteArray&)>& what) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(), what));
  }
  int TlsHellos() const {
    return Count([](const QByteArray& b) { return b.startsWith('\x16'); });
  }
  int PlainRequests() const {
    return Count(
        [](const QByteArray& b) { return b.startsWith("GET ") || b.startsWith("POST ") || b.startsWith("HEAD "); });
  }
  QString Firsts() const {
    QString all;
    for (const QByteArray& b : received_) all += QString::fromLatin1(b.left(40).toHex(' ')) + "\n";
    return all;
  }

 private:
  QTcpServer server_;
  std::vector<QByteArray> received_;
};

// An https server on 127.0.0.1 with a self-signed certificate made now, for
// wappass.example.test: valid in every way a browser checks except that no
// authority it trusts signed it. Counts the bytes that arrive decrypted.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    const QString key = dir_.filePath("key.pem");
    const QString cert = dir_.filePath("cert.pem");
    ok_ = QProcess::execute("openssl",
                            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=wappass.example.test", "-addext",
                             "subjectAltName=DNS:wappass.example.test"}) == 0;
    QFile keyFile(key);
    QFile certFile(cert);
    if (!ok_ || !keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
      ok_ = false;
      return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    server_.setSslConfiguration(config);
    ok_ = server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { decrypted_ += socket->readAll(); });
      }
    });
    QObject::connect(&server_, &QSslServer::errorOccurred,
                     [this](QSslSocket*, QAbstractSocket::SocketError) { ++failedHandshakes_; });
  }
  bool Ok() const { return ok_; }
  int Port() const { return server_.serverPort(); }
  const QByteArray& Decrypted() const { return decrypted_; }
  int FailedHandshakes() const { return failedHandshakes_; }

 private:
  QTemporaryDir dir_{QDir::tempPath() + "/quillmere-tls-XXXXXX"};
  QSslServer server_;
  QByteArray decrypted_;
  int failedHandshakes_ = 0;
  bool ok_ = false;
};

TEST(SecureAddressTest, PlainHttpToAnyHostButLoopbackBecomesHttps) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"http://wappass.baidu.com/passport?login&tpl=zd&u=http%3A%2F%2Fx",
       "https://wappass.baidu.com/passport?login&tpl=zd&u=http%3A%2F%2Fx"},
      {"http://wappass.baidu.com:80/a#f", "https://wappass.baidu.com/a#f"},
      {"http://example.net:8080/x", "https://example.net:8080/x"},
      {"HTTP://Example.NET/", "https://example.net/"},
      {"http://127.0.0.1.example.net/", "https://127.0.0.1.example.net/"},
      {"http://localhost.example.net/", "https://localhost.example.net/"},
      {"http://10.0.0.1/", "https://10.0.0.1/"},
      {"http://[2001:db8::1]/", "https://[2001:db8::1]/"},
      {"http://127.0.0.1:5000/passport", "http://127.0.0.1:5000/passport"},
      {"http://127.200.3.4/", "http://127.200.3.4/"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"http://localhost/", "http://localhost/"},
      {"http://LOCALHOST:81/", "http://localhost:81/"},
      {"https://wappass.baidu.com/", "https://wappass.baidu.com/"},
      {"ws://wappass.baidu.com:80/live", "wss://wappass.baidu.com/live"},
      {"ws://127.0.0.1:5000/live", "ws://127.0.0.1:5000/live"},
      {"data:text/html,x", "data:text/html,x"},
      {"about:blank", "about:blank"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecureAddress(QUrl(c.given)).toString(QUrl::FullyEncoded).toStdString(), c.expected) << c.given;
  }
}

TEST(BrowserConnectionTest, HostAndKindOfThePageShown) {
  using Kind = BrowserConnection::Kind;
  const QUrl rejected("https://wappass.baidu.com/passport");
  const struct {
    const char* page;
    QUrl rejected;
    bool loading;
    Kind kind;
    const char* host;
  } cases[] = {
      {"https://wappass.baidu.com/passport?login", {}, false, Kind::Secure, "wappass.baidu.com"},
      // The address moves before the certificate is judged: not secure yet.
      {"https://wappass.baidu.com/passport?login", {}, true, Kind::Opening, "wappass.baidu.com"},
      {"http://127.0.0.1:5000/passport", {}, false, Kind::Plain, "127.0.0.1"},
      {"http://127.0.0.1:5000/passport", {}, true, Kind::Plain, "127.0.0.1"},
      {"https://wappass.baidu.com/passport?login", rejected, false, Kind::CertificateRejected, "wappass.baidu.com"},
      {"https://wappass.baidu.com/passport?login", rejected, true, Kind::CertificateRejected, "wappass.baidu.com"},
      // A refusal for some other host (a picture the page wanted) is not this page's.
      {"https://passport.baidu.com/", rejected, false, Kind::Secure, "passport.baidu.com"},
      // A look-alike name is shown as it goes on the wire.
      {"https://wappass.b\u0430idu.com/", {}, false, Kind::Secure, "wappass.xn--bidu-53d.com"},
      {"about:blank", {}, false, Kind::None, ""},
      {"data:text/html,x", {}, false, Kind::None, ""},
      {"", {}, true, Kind::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << (c.loading ? " loading" : ""));
    const BrowserConnection got = ConnectionOf(QUrl(QString::fromUtf8(c.page)), c.rejected, "bad", c.loading);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.host.toStdString(), c.host);
    EXPECT_EQ(got.detail.isEmpty(), c.kind != Kind::CertificateRejected);
  }
}

TEST(LoginAddressTest, RealConfigurationGivesTheSitesLoginAddressByteForByte) {
  EXPECT_EQ(LoginAddress(SiteConfig{}),
            "https://wappass.baidu.com/passport?login&tpl=zd"
            "&u=https%3A%2F%2Fwapiknow.baidu.com%2F%3Fssid%3D0%26from%3D0%26bd_page_type%3D1%26uid%3D"
            "4F7A1C9E2B8D46A0953E7C1D0B6F2A85%26pu%3Dsz%2540224_220%26idx%3D20000%26itj%3D24"
            "&from=0&regtype=1&ssid=0&uid=4F7A1C9E2B8D46A0953E7C1D0B6F2A85"
            "&pu=sz%40224_220%2Cos%40&bd_page_type=1&init=middle&step=1");
}

TEST_F(LoginWindowTest, WindowLayoutAndTheAddressItOpens) {
  LoginWindow* w = Open();
  EXPECT_EQ(w->windowTitle(), Q("登录百度帐号"));
  EXPECT_EQ(w->size(), QSize(239, 351)) << "outer 245 x 376";
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->Browser()->geometry(), QRect(0, 0, 257, 292)) << "wider than the window: cut off at the right";
  EXPECT_EQ(w->ConfirmButton()->geometry(), QRect(12, 305, 215, 32));
  EXPECT_EQ(w->ConfirmButton()->text(), Q("我确认已经登录帐号,立即进入主界面"));
  EXPECT_EQ(w->Browser()->zoomFactor(), 1.0);
  EXPECT_EQ(w->Browser()->url().toString(QUrl::FullyEncoded).toStdString(), LoginAddress(Site()));
  EXPECT_TRUE(w->Browser()->page()->profile()->isOffTheRecord());
}

// Every navigation and everything a page loads, to a host that is not
// loopback, leaves as https: nothing readable reaches the wire even though
// the address said http. Loopback stays plain (the tests and the demo).
TEST_F(LoginWindowTest, PlainHttpToAnyOtherHostLeavesAsHttps) {
  FirstBytesListener listener;
  const QString port = QString::number(listener.Port());
  LoginWindow* w = Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));

  // The main frame.
  w->Browser()->setUrl(QUrl("http://wappass.example.test:" + port + "/passport?login"));
  ASSERT_TRUE(WaitUntil([&] { return listener.TlsHellos() + listener.PlainRequests() >= 1; }, 20000));
  // Frames and subresources of a page that is itself allowed plain (loopback).
  w->Browser()->setHtml("<img src='http://img.example.test:" + port +
                            "/a.png'>"
                            "<iframe src='http://frame.example.test:" +
                            port +
                            "/f'></iframe>"
                            "<script src='http://js.example.test:" +
                            port + "/s.js'></script>",
                        QUrl(QString("http://127.0.0.1:%1/").arg(server.Port())));
  ASSERT_TRUE(WaitUntil([&] { return listener.TlsHellos() + listener.PlainRequests() >= 4; }, 20000))
      << listener.Firsts().toStdString();
  Settle(300);
  EXPECT_EQ(listener.PlainRequests(), 0) << listener.Firsts().toStdString();
  EXPECT_GE(listener.TlsHellos(), 4) << listener.Firsts().toStdString();

  // The listener does see plain http when the host is loopback.
  w->Browser()->setUrl(QUrl("http://127.0.0.1:" + port + "/plain"));
  EXPECT_TRUE(WaitUntil([&] { return listener.PlainRequests() == 1; }, 20000)) << listener.Firsts().toStdString();
  w->Browser()->stop();
}

// The title keeps its fixed words (the window is found by them); the strip
// between the page and the button names the host and the connection.
TEST_F(LoginWindowTest, TheStripNamesThePagesHostAndItsConnection) {
  LoginWindow* w = Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  QLabel* strip = w->ConnectionStrip();
  EXPECT_EQ(strip->text(), Q("127.0.0.1 (未加密连接)"));
  EXPECT_TRUE(strip->toolTip().contains(Q("连接未加密"))) << strip->toolTip().toStdString();
  EXPECT_EQ(w->windowTitle(), Q("登录百度帐号"));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_FALSE(strip->geometry().intersects(w->ConfirmButton()->geometry()));
  EXPECT_GE(strip->geometry().top(), w->Browser()->geometry().bottom());
  EXPECT_TRUE(w->rect().contains(strip->geometry()));
}

// A certificate that fails the checks is refused, never silently accepted:
// not one byte of a request reaches the server, and the strip says why.
TEST_F(LoginWindowTest, ACertificateThatFailsIsRefusedAndTheStripSaysSo) {
  SelfSignedServer tls;
  ASSERT_TRUE(tls.Ok());
  LoginWindow* w = Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  w->Browser()->setUrl(QUrl(QString("https://wappass.example.test:%1/passport?login").arg(tls.Port())));
  QLabel* strip = w->ConnectionStrip();
  ASSERT_TRUE(WaitUntil([&] { return strip->text().contains(Q("证书无效")); }, 20000)) << strip->text().toStdString();
  EXPECT_EQ(strip->text(), Q("wappass.example.test (证书无效,已拒绝)"));
  EXPECT_EQ(w->Browser()->Connection().kind, BrowserConnection::Kind::CertificateRejected);
  EXPECT_FALSE(w->Browser()->Connection().detail.isEmpty());
  EXPECT_TRUE(strip->toolTip().contains("wappass.example.test")) << strip->toolTip().toStdString();
  // The engine's error page that follows must not make it look secure again.
  WaitUntil([&] { return !loading; }, 5000);
  Settle(500);
  EXPECT_TRUE(tls.Decrypted().isEmpty()) << tls.Decrypted().toStdString();
  EXPECT_EQ(strip->text(), Q("wappass.example.test (证书无效,已拒绝)"));

  // The next page, back on loopback, is judged on its own.
  w->Browser()->SetAddress(LoginAddress(Site()));
  EXPECT_TRUE(WaitUntil([&] { return strip->text() == Q("127.0.0.1 (未加密连接)"); }, 20000))
      << strip->text().toStdString();
}

TEST_F(LoginWindowTest, ConfirmDestroysTheWindowAndNeverRaisesItsCloseRequest) {
  QTimer::singleShot(200, [this] {
    ASSERT_TRUE(window);
    QTest::mouseClick(window->ConfirmButton(), Qt::LeftButton);
  });
  services.LoadWindowModal(Control::LoginWindow, Control::MainWindow);
  EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
  EXPECT_EQ(closeRequests, 0);
}

TEST_F(LoginWindowTest, CloseBoxReachesTheCloseRequestHandler) {
  LoginWindow* w = Open();
  w->close();  // what the close box, Alt+F4 and the system menu send
  EXPECT_EQ(closeRequests, 1);
}

TEST_F(LoginWindowTest, CookiesFromTheLoginFormReachTheProgramsRequests) {
  EXPECT_EQ(SimpleHttpGet(AnswerPageUrl(0)), fixed::EndMarker()) << "not logged in yet";
  Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  RunScript("document.getElementById('user').value='demo'; document.getElementById('login').submit();");
  ASSERT_TRUE(WaitUntil([&] { return HasSessionCookie(); }, 20000));
  QTest::mouseClick(window->ConfirmButton(), Qt::LeftButton);
  EXPECT_EQ(SimpleHttpGet(AnswerPageUrl(0)), LoginTestServer::kAnswersMarker);

  // A cookie the page drops leaves the shared store too.
  ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));
  Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  // HttpOnly keeps the script away from it: replace it from the server side instead.
  RunScript("document.cookie = 'visible=1; path=/';");
  ASSERT_TRUE(WaitUntil([] {
    auto all = StoredCookies();
    return std::any_of(all.begin(), all.end(), [](const Cookie& c) { return c.name == "visible"; });
  }));
  RunScript("document.cookie = 'visible=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';");
  EXPECT_TRUE(WaitUntil([] {
    auto all = StoredCookies();
    return std::none_of(all.begin(), all.end(), [](const Cookie& c) { return c.name == "visible"; });
  }));
}

// A page's new window opens in place, and only what it asked for, and only
// https (or http on this machine): never the link last under the pointer,
// never a page made up by the page itself (data:, javascript:, blob:) or a
// file of this machine.
TEST_F(LoginWindowTest, NewWindowOpensOnlyTheSitesAddressItAskedForInPlace) {
  services.Register(Control::超文本浏览框1, nullptr);
  LoginWindow* w = Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  auto windows = QApplication::topLevelWidgets().size();

  RunScript("window.open('/popup', 'other');");
  EXPECT_TRUE(WaitForPage("/popup"));

  // A link under the pointer is not what the page opens.
  emit w->Browser()->page()->linkHovered(
      QString::fromStdString("http://127.0.0.1:" + std::to_string(server.Port()) + "/hovered"));
  RunScript("window.open('/other', 'other');");
  EXPECT_TRUE(WaitForPage("/other"));

  const char* refused[] = {
      "window.open('data:text/html,<title>fake</title><input type=password>', 'other');",
      "window.open('javascript:document.title=\"ran\"', 'other');",
      "window.open(URL.createObjectURL(new Blob(['<title>blob</title>'], {type: 'text/html'})), 'other');",
      "window.open('file:///etc/hostname', 'other');",
  };
  for (const char* script : refused) {
    SCOPED_TRACE(script);
    RunScript(script);
    Settle(400);
    EXPECT_EQ(w->Browser()->url().path().toStdString(), "/other");
    EXPECT_EQ(w->Browser()->url().scheme().toStdString(), "http");
    EXPECT_EQ(RunScript("document.title + document.body.textContent").toString().toStdString(), "/other");
    EXPECT_EQ(w->ConnectionStrip()->text(), Q("127.0.0.1 (未加密连接)"));
  }
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

// The strip names the page on screen at every moment: a new window whose
// host never answers leaves the old page shown, and the strip with it, not
// "(正在打开)" for a host whose page is not there.
TEST_F(LoginWindowTest, WhileANavigationIsPendingTheStripNamesThePageStillShown) {
  FirstBytesListener silent;
  services.Register(Control::超文本浏览框1, nullptr);
  LoginWindow* w = Open();
  TrackLoading();
  ASSERT_TRUE(WaitForPage("/passport"));
  QLabel* strip = w->ConnectionStrip();
  ASSERT_EQ(strip->text(), Q("127.0.0.1 (未加密连接)"));

  RunScript(QStringLiteral("window.open('https://wappass.silent.test:%1/passport', 'other');").arg(silent.Port()));
  ASSERT_TRUE(WaitUntil([&] { return silent.TlsHellos() > 0; }, 20000)) << silent.Firsts().toStdString();
  Settle(500);
  EXPECT_EQ(w->Browser()->url().host().toStdString(), "wappass.silent.test") << "the navigation is pending";
  EXPECT_EQ(strip->text(), Q("127.0.0.1 (未加密连接)"));
  EXPECT_EQ(w->Browser()->Connection().kind, BrowserConnection::Kind::Plain);

  // The page that does replace it is named as soon as it is shown.
  w->Browser()->SetAddress(LoginAddress(Site()));
  EXPECT_TRUE(WaitForPage("/passport"));
  EXPECT_EQ(strip->text(), Q("127.0.0.1 (未加密连接)"));
}

TEST(NewWindowTargetTest, HttpsOrHttpOnThisMachineOnly) {
  const struct {
    const char* requested;
    const char* opened;  // empty: nothing
  } cases[] = {
      {"https://wappass.baidu.com/passport?x=1", "https://wappass.baidu.com/passport?x=1"},
      {"http://wappass.baidu.com/passport", "https://wappass.baidu.com/passport"},  // upgraded, as every request
      {"http://127.0.0.1:5000/popup", "http://127.0.0.1:5000/popup"},
      {"http://localhost/x", "http://localhost/x"},
      {"data:text/html,<input type=password>", ""},
      {"javascript:alert(1)", ""},
      {"blob:https://wappass.baidu.com/6c3e-11", ""},
      {"file:///etc/passwd", ""},
      {"about:blank", ""},
      {"ftp://example.net/", ""},
      {"", ""},
      {"/relative", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewWindowTarget(QUrl(c.requested)).toString(QUrl::FullyEncoded).toStdString(), c.opened) << c.requested;
  }
}

}  // namespace
