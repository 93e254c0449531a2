#include "app/login_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QNetworkCookie>
#include <QPushButton>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <vector>

#include "app/window_frame.h"
#include "net/cookie_store.h"
#include "platform/qt/embedded_browser.h"
#include "platform/qt/gbk_qstring.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "text/fixed_texts.h"

namespace {

QNetworkCookie BrowserCookieOf(const Cookie& cookie) {
  QNetworkCookie c(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
  // A leading dot: for the subdomains too, as the browser marks it.
  c.setDomain(QString::fromStdString((cookie.hostOnly ? "" : ".") + cookie.domain));
  c.setPath(QString::fromStdString(cookie.path));
  c.setSecure(cookie.secure);
  c.setHttpOnly(cookie.httpOnly);
  if (cookie.expires != 0) c.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  return c;
}

EmbeddedBrowser* LoginBrowser() {
  auto* services = dynamic_cast<QtWindowServices*>(&Window());
  return services ? qobject_cast<EmbeddedBrowser*>(services->Widget(Control::超文本浏览框1)) : nullptr;
}

// What the strip says about the page's connection, and the longer words of its tooltip.
struct ConnectionWords {
  QString state;
  QString tip;
  QColor colour;
};

const QColor kGreen(0x1b, 0x6e, 0x20);
const QColor kGrey(0x55, 0x55, 0x55);
const QColor kRed(0xb0, 0x1c, 0x1c);

ConnectionWords WordsFor(const BrowserConnection& c) {
  switch (c.kind) {
    case BrowserConnection::Kind::None:
      return {};
    case BrowserConnection::Kind::Opening:
      return {QStringLiteral("正在打开"), QStringLiteral("正在打开 %1 的页面,连接的证书尚未检查完").arg(c.host), kGrey};
    case BrowserConnection::Kind::Secure:
      return {QStringLiteral("安全连接"), QStringLiteral("此页来自 %1,连接已加密,证书已通过检查").arg(c.host), kGreen};
    case BrowserConnection::Kind::Plain:
      return {QStringLiteral("未加密连接"),
              QStringLiteral("此页来自 %1,连接未加密:在此输入的内容,同一网络上的他人可以看到").arg(c.host), kRed};
    case BrowserConnection::Kind::CertificateRejected:
      return {QStringLiteral("证书无效,已拒绝"),
              QStringLiteral("%1 的证书无效,连接已拒绝,此页没有打开:%2").arg(c.host, c.detail), kRed};
  }
  return {};
}
}  // namespace

LoginWindow::LoginWindow(QtWindowServices& services, std::function<void()> onCloseRequest,
                         std::function<void()> onConfirmed)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      onCloseRequest_(std::move(onCloseRequest)) {
  setObjectName(ControlName(Control::LoginWindow));
  setWindowTitle(FromGbk(fixed::LoginWindowTitle()));
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  services.Register(Control::LoginWindow, this);

  // 257 pixels wide in a narrower window: its right edge is cut off.
  browser_ = new EmbeddedBrowser(this);
  browser_->setObjectName(ControlName(Control::超文本浏览框1));
  browser_->setGeometry(0, 0, 257, 292);
  browser_->SetNewWindowHandler([] { OnLoginBrowserNewWindow(); });
  services.Register(Control::超文本浏览框1, browser_);

  confirm_ = new QPushButton(FromGbk(fixed::LoginConfirmCaption()), this);
  confirm_->setObjectName(ControlName(Control::按钮1));
  confirm_->setGeometry(12, 305, 215, 32);
  services.Register(Control::按钮1, confirm_);
  connect(confirm_, &QPushButton::clicked, this, [handler = std::move(onConfirmed)] { handler(); });

  // In the gap between the page and the button, so that every control stays
  // where it is and the title keeps its fixed words.
  connectionStrip_ = new QLabel(this);
  connectionStrip_->setObjectName(QStringLiteral("connectionStrip"));
  connectionStrip_->setGeometry(4, 292, 231, 13);
  QFont small = connectionStrip_->font();
  small.setPixelSize(11);
  connectionStrip_->setFont(small);
  connectionStrip_->setTextFormat(Qt::PlainText);
  connect(browser_, &EmbeddedBrowser::connectionChanged, this, [this] { ShowConnection(); });

  FixAndCentre(this, kLoginWindowWidth, kLoginWindowHeight);
  browser_->SetAddress(LoginAddress(Site()));
}

void LoginWindow::ShowConnection() {
  const BrowserConnection connection = browser_->Connection();
  const ConnectionWords words = WordsFor(connection);
  if (words.state.isEmpty()) {
    connectionStrip_->clear();
    connectionStrip_->setToolTip({});
    return;
  }
  // A long host loses its start, never its end: the end names who owns it
  // (wappass.baidu.com.example.net is example.net's).
  const QString state = QStringLiteral(" (%1)").arg(words.state);
  const QFontMetrics metrics(connectionStrip_->font());
  const int room = connectionStrip_->width() - metrics.horizontalAdvance(state);
  connectionStrip_->setText(metrics.elidedText(connection.host, Qt::ElideLeft, room) + state);
  connectionStrip_->setToolTip(words.tip);
  QPalette palette = connectionStrip_->palette();
  palette.setColor(QPalette::WindowText, words.colour);
  connectionStrip_->setPalette(palette);
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  // The program's handler ends the process; a handler that returns keeps the window.
  event->ignore();
  if (onCloseRequest_) onCloseRequest_();
}

QWidget* MakeLoginWindow(QtWindowServices& services) {
  return new LoginWindow(
      services, [] { OnLoginWindowCloseQuery(); }, [] { OnLoginConfirmed(); });
}

bool ReLogIn(QtWindowServices& services) {
  const std::vector<Cookie> before = StoredCookies();
  // The browser would otherwise show the old login as still valid; the
  // program's own requests would mix the old cookies with the new.
  SharedBrowserProfile()->cookieStore()->deleteAllCookies();
  ClearCookies();
  bool confirmed = false;
  new LoginWindow(
      services, [] { UnloadWindow(Control::LoginWindow); },
      [&confirmed] {
        confirmed = true;
        UnloadWindow(Control::LoginWindow);
      });
  LoadWindowModal(Control::LoginWindow, Control::MainWindow);
  if (!confirmed) {
    // Into the browser as well: its removals of the old cookies may still be
    // on their way to the store, and its adds come after them.
    ClearCookies();
    for (const Cookie& cookie : before) {
      StoreCookie(cookie);
      SharedBrowserProfile()->cookieStore()->setCookie(BrowserCookieOf(cookie));
    }
  }
  return confirmed;
}

void OnMainWindowCreated() {
  LoadWindowModal(Control::LoginWindow, Control::MainWindow);
}

void OnLoginWindowCloseQuery() {
  EndProgram(0);
}

void OnLoginConfirmed() {
  UnloadWindow(Control::LoginWindow);
}

void OnLoginBrowserNewWindow() {
  EmbeddedBrowser* browser = LoginBrowser();
  if (!browser) return;
  // Only what the page asked to open, and only what a browser's address bar
  // would show as a site: never the link last under the pointer, which need
  // not be the one the page opens.
  const QUrl target = NewWindowTarget(browser->NewWindowAddress());
  if (!target.isEmpty()) browser->setUrl(target);
}
