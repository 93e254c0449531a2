#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <limits>

#include "app/link_label.h"
#include "app/list_actions.h"
#include "app/login_window.h"
#include "app/run_status.h"
#include "app/window_frame.h"
#include "harvest/fetch_all_answers.h"
#include "hide/hide_selected_answers.h"
#include "platform/qt/answer_list_view.h"
#include "platform/qt/gbk_qstring.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "platform/threads.h"
#include "run/run_control.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

namespace {

template <typename W>
W* Place(QtWindowServices& services, Control control, W* widget, int left, int top, int width, int height) {
  widget->setObjectName(ControlName(control));
  widget->setGeometry(left, top, width, height);
  services.Register(control, widget);
  return widget;
}

}  // namespace

MainWindow::MainWindow(QtWindowServices& services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(ControlName(Control::MainWindow));
  setWindowTitle(FromGbk(fixed::MainWindowTitle()));
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  services.Register(Control::MainWindow, this);

  auto* group =
      Place(services, Control::分组框1, new QGroupBox(FromGbk(fixed::GroupCaptionStart()), this), 11, 16, 581, 384);
  Place(services, Control::超级列表框1, new AnswerListView(group), 7, 16, 566, 360);

  // The links sit on the group box's top edge, drawn above it.
  Place(services, Control::超级链接框1, MakeLink(this, group, fixed::HelpLinkCaption(), Site().helpPage), 104, 14, 192,
        16)
      ->raise();
  Place(services, Control::超级链接框2, MakeLink(this, group, fixed::DownloadsLinkCaption(), Site().downloadsPage), 359,
        14, 216, 16)
      ->raise();

  auto* selectAll = Place(services, Control::选择框全选反选, new QCheckBox(FromGbk(fixed::SelectAllCaption()), this),
                          11, 403, 74, 20);
  auto* progress = Place(services, Control::进度条1, new QProgressBar(this), 92, 408, 500, 9);
  progress->setTextVisible(false);
  progress->setRange(0, 100);
  progress->setValue(0);

  auto* label =
      Place(services, Control::标签1, new QLabel(FromGbk(fixed::KeywordLabelCaption()), this), 11, 436, 137, 32);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* keywordBox = Place(services, Control::编辑框关键字, new QLineEdit(this), 152, 441, 120, 24);
  // Thousands of keywords are pasted at once; Qt's default of 32,767
  // characters would cut the last one short, and a shorter keyword ticks more.
  keywordBox->setMaxLength(std::numeric_limits<int>::max());

  auto* keyword = Place(services, Control::按钮一键选中,
                        new QPushButton(FromGbk(fixed::SelectByKeywordCaption()), this), 279, 436, 81, 32);
  auto* fetch = Place(services, Control::按钮获取所有回答记录, new QPushButton(FromGbk(fixed::FetchCaption()), this),
                      372, 436, 104, 32);
  auto* hide = Place(services, Control::按钮隐藏选中回答记录, new QPushButton(FromGbk(fixed::HideCaption()), this), 488,
                     436, 104, 32);

  // The selection handlers run whole: another thread's calls on the rows wait for them.
  QtWindowServices* s = &services;
  connect(selectAll, &QCheckBox::clicked, this, [s] {
    auto held = s->HoldRows();
    ToggleSelectAll();
  });
  connect(fetch, &QPushButton::clicked, this, [] { OnFetchClicked(); });
  connect(hide, &QPushButton::clicked, this, [] { OnHideClicked(); });
  services.SetRowCheckChangedHandler([](int row, int state) { OnRowCheckChanged(row, state); });

  // The strip below the buttons: the status line, a stop button while a run
  // goes, and the list's context menu and shortcuts.
  auto* list = qobject_cast<AnswerListView*>(services.Widget(Control::超级列表框1));
  auto* statusLine = new QLabel(this);
  statusLine->setObjectName(QStringLiteral("statusLine"));
  auto* stop = new QPushButton(QStringLiteral("停止"), this);
  stop->setObjectName(QStringLiteral("stopButton"));
  auto* status = new RunStatus(statusLine, stop, list->Rows(), this);
  status_ = status;
  auto* actions = new ListActions(services, list, status, this);
  // Enter in the keyword box does what the button does.
  connect(keyword, &QPushButton::clicked, actions, &ListActions::TickByKeyword);
  connect(keywordBox, &QLineEdit::returnPressed, actions, &ListActions::TickByKeyword);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, status, &RunStatus::Stop);
  // A login that expired is replaced without leaving the window; at rest only,
  // so that no run mixes two sessions.
  auto* relogin = new QAction(QStringLiteral("重新登录"), this);
  relogin->setObjectName(QStringLiteral("relogin"));
  relogin->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  relogin->setShortcutContext(Qt::WindowShortcut);
  relogin->setShortcutVisibleInContextMenu(true);
  addAction(relogin);
  actions->Menu()->addSeparator();
  actions->Menu()->addAction(relogin);
  connect(relogin, &QAction::triggered, status, [s, status] {
    if (RunActive()) {
      status->ShowNotice(QStringLiteral("请先停止正在进行的获取或隐藏, 再重新登录"));
      return;
    }
    if (!ReLogIn(*s)) {
      status->ShowNotice(QStringLiteral("未重新登录, 仍用原来的登录"));
      return;
    }
    // After a hide the expired login stopped, the one next step is the hide's own advice.
    const int left = status->RowsLeftByExpiredLogin();
    status->ShowNotice(left > 0 ? QStringLiteral("已重新登录, 按 Ctrl+R 继续隐藏剩下的 %1 条").arg(left)
                                : QStringLiteral("已重新登录, 按 获取所有回答记录 重新获取列表"));
  });
  // The message of the last run or action stays until the user's next step.
  connect(selectAll, &QCheckBox::clicked, status, &RunStatus::UserActed);
  // The box's tick said "all of these rows"; after a fetch they are other rows, none ticked.
  connect(status, &RunStatus::listReplaced, selectAll, [selectAll] { selectAll->setChecked(false); });
  connect(list->Rows(), &AnswerListModel::checkChangedByHand, status, &RunStatus::UserActed);

  closeWhenStopped_.setInterval(20);
  connect(&closeWhenStopped_, &QTimer::timeout, this, [this] {
    if (RunActive()) return;
    closeWhenStopped_.stop();
    close();
  });

  FixAndCentre(this, kMainWindowWidth, kMainWindowHeight);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (RunActive()) {
    event->ignore();
    // A close while the stopped run winds down is already answered.
    if (closeWhenStopped_.isActive() || !AskToStopAndQuit()) return;
    // The run may have ended while the question was open.
    if (RunActive()) {
      status_->Stop();
      status_->ShowNotice(QStringLiteral("正在停止, 停止后退出"));
      closeWhenStopped_.start();
      return;
    }
  }
  // Close requests that queued up while the window thread was busy arrive
  // after the first one has closed the window: the home page went out then.
  if (isVisible()) OnMainWindowClosing();
  event->accept();
  // The program ends with its main window.
  QCoreApplication::exit(0);
}

bool MainWindow::AskToStopAndQuit() {
  const std::optional<RunKind> run = CurrentRun();
  const QString running = run == RunKind::Hide    ? QStringLiteral("正在隐藏勾选的回答")
                          : run == RunKind::Check ? QStringLiteral("正在核对是否已隐藏")
                                                  : QStringLiteral("正在获取回答记录");
  QMessageBox question(QMessageBox::Question, windowTitle(), running + QStringLiteral("。停止后退出, 还是继续?"),
                       QMessageBox::NoButton, this);
  question.setObjectName(QStringLiteral("closeDuringRun"));
  QPushButton* stopAndQuit = question.addButton(QStringLiteral("停止并退出"), QMessageBox::DestructiveRole);
  QPushButton* goOn = question.addButton(QStringLiteral("继续"), QMessageBox::RejectRole);
  // Enter or Esc keeps the run: only a deliberate click ends it.
  question.setDefaultButton(goOn);
  question.setEscapeButton(goOn);
  question.exec();
  return question.clickedButton() == stopAndQuit;
}

void OnMainWindowClosing() {
  OpenUrlInBrowser(Site().homePage);
}

namespace {

// Starts a long run on its own thread unless one is going. The buttons show
// as disabled from the click on: the run's own change reaches the window only
// a moment later, and a second click in between must find them disabled.
void StartRun(RunKind kind, void (*routine)()) {
  if (!TryBeginRun(kind)) return;
  SetEnabled(Control::按钮获取所有回答记录, false);
  SetEnabled(Control::按钮隐藏选中回答记录, false);
  const bool started = StartThread(
      [routine](int) {
        routine();
        EndRun();
      },
      1);
  if (!started) {
    EndRun();
    SetEnabled(Control::按钮获取所有回答记录, true);
    SetEnabled(Control::按钮隐藏选中回答记录, true);
  }
}

}  // namespace

void OnFetchClicked() {
  StartRun(RunKind::Fetch, FetchAllAnswers);
}

void OnHideClicked() {
  StartRun(RunKind::Hide, HideSelectedAnswers);
}
