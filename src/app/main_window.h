#pragma once

// The desktop program: its windows, the status line, start-up and shutdown.

#include <QTimer>
#include <QWidget>

class QtWindowServices;
class RunStatus;

// The program's one lasting window: the answer list and every control that
// fetches, selects and hides. Building it registers each control with the
// window services under its name.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QtWindowServices& services);

 protected:
  // The can-be-closed event. At rest OnMainWindowClosing runs and the window
  // closes. While a fetch, a hide or a check runs, the window first asks
  // 停止并退出 / 继续; on the first it stops the run and closes once the run
  // has ended, so that nothing of it goes on unseen.
  void closeEvent(QCloseEvent* event) override;

 private:
  // True: stop and quit.
  bool AskToStopAndQuit();

  RunStatus* status_ = nullptr;
  // While the run stopped for closing winds down: closes the window once it has.
  QTimer closeWhenStopped_;
};

// Outer size of the main window.
constexpr int kMainWindowWidth = 610;
constexpr int kMainWindowHeight = 515;

// Handler of the main window's can-be-closed event: opens the publisher's home
// page in the user's browser; lets the window close.
void OnMainWindowClosing();
// Click handlers of the two long-operation buttons: each starts its routine on
// a new detached thread and returns at once. While a fetch or a hide runs, a
// click starts nothing.
void OnFetchClicked();
void OnHideClicked();
