#pragma once

#include <QWidget>
#include <functional>

class EmbeddedBrowser;
class QLabel;
class QPushButton;
class QtWindowServices;

// The modal window in which the user logs in: the embedded browser on the
// site's login page and one confirm button, and between them a slim strip that
// says which host the page is from and whether the connection is secure. Its close request and the button
// run the given handlers (OnLoginWindowCloseQuery, OnLoginConfirmed in the
// program). Building it registers its controls with the window services.
class LoginWindow : public QWidget {
  Q_OBJECT

 public:
  LoginWindow(QtWindowServices& services, std::function<void()> onCloseRequest, std::function<void()> onConfirmed);

  EmbeddedBrowser* Browser() const { return browser_; }
  QPushButton* ConfirmButton() const { return confirm_; }
  QLabel* ConnectionStrip() const { return connectionStrip_; }

 protected:
  // Close box, Alt+F4, the system menu's Close. A destroy raises none.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowConnection();

  EmbeddedBrowser* browser_;
  QPushButton* confirm_;
  QLabel* connectionStrip_;
  std::function<void()> onCloseRequest_;
};

// Outer size of the login window.
constexpr int kLoginWindowWidth = 245;
constexpr int kLoginWindowHeight = 376;

// Handler of the main window's created event: shows the login window alone and
// modally; returns once it is gone.
void OnMainWindowCreated();
// The login window's close request: ends the program with exit code 0.
[[noreturn]] void OnLoginWindowCloseQuery();
// The confirm button: destroys the login window (no close request).
void OnLoginConfirmed();
// The browser's new-window event: the browser goes to the address the new
// window asks for, when it is https (or http on this machine); anything else
// (data:, javascript:, blob:, file:) opens nothing. The status text (the
// link last under the pointer) is not used.
void OnLoginBrowserNewWindow();

// The main window's 重新登录: the login window again, over the main window, in
// a browser without the old login, so that the new one replaces it whole.
// Confirming keeps the new session; closing the window puts the old one back
// (closing it here does not end the program). True when a login was confirmed.
bool ReLogIn(QtWindowServices& services);

// The window the program loads: a LoginWindow wired to the handlers above.
QWidget* MakeLoginWindow(QtWindowServices& services);
