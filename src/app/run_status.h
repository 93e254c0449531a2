#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include "report/run_progress.h"
#include "run/run_observer.h"
#include "text/gbk_text.h"

class AnswerListModel;
class QLabel;
class QPushButton;
class RowStore;

// The strip below the buttons: one status line and, while a fetch or a hide
// runs, a stop button beside it. It hears the runs through the RunObserver
// seam: their reports come from the run's thread as they are, are collected,
// and are made again on this object, queued on the GUI thread, where each
// updates the run's progress and the line. It also keeps the reason of every row
// that failed to hide, for the row's tooltip and the export.
//
// At rest the line shows the ticked rows and all rows, counted from the rows
// themselves. After a run, and after an action that has something to say (an
// export, unticking the hidden rows), that message follows the counts until
// the user's next action. The line is redrawn at most every kRefreshMs while a
// run goes, so a run of thousands of rows costs the window next to nothing.
class RunStatus;
// Makes `receiver` the status line that hears the runs (run_report_relay.cpp).
void AttachRunReports(RunStatus* receiver);
void DetachRunReports(RunStatus* receiver);

class RunStatus : public QObject, private RunObserver {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 150;

  // `line` and `stop` are the strip's widgets, `rows` the list's model.
  RunStatus(QLabel* line, QPushButton* stop, AnswerListModel* rows, QObject* parent);
  ~RunStatus() override;

  // Stops the fetch or hide that is going (Esc and the stop button).
  void Stop();
  // The words of a row that failed to hide or is unconfirmed (GBK); empty
  // when none is known or the row no longer reads so. A row the site's list
  // settled as hidden says how.
  Text FailureReason(int row) const;
  // The same with the site's whole reply (GBK, several lines), for the
  // clipboard and the export.
  Text FailureDetails(int row) const;
  // The message after the counts until the next action.
  void ShowNotice(const QString& notice);
  // The user did something: the last run's or action's message goes.
  void UserActed();
  // The line's whole text as it stands now (the label may elide its end).
  QString LineText() const;
  // Why the rows the last fetch left are not the whole list; empty when they are.
  QString ListGap() const { return listGap_; }
  // When the last run was a hide stopped by an expired login: the ticked rows
  // not yet hidden, which Ctrl+R leaves for the next hide. Otherwise -1.
  int RowsLeftByExpiredLogin() const;

 signals:
  // A fetch starts or ends: the rows are another list now.
  void listReplaced();

 private:
  friend class RunReportRelay;
  using TimePoint = std::chrono::steady_clock::time_point;

  // A report as the run's thread made it, and when.
  struct TimedEvent {
    TimePoint at;
    ForwardingObserver::Event event;
  };
  // Makes each report again here, in the order the run made them.
  void Take(std::vector<TimedEvent>& events);

  void FetchStarted() override;
  void FetchPage(int pageOffset, int rows) override;
  void FetchRequest(int pageOffset) override;
  void FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds wait) override;
  void FetchPageLost(const LostPage& lost) override;
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override;
  void CheckStarted() override;
  void CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) override;
  void HideStarted(int ticked) override;
  void HideRowStarted(int row) override;
  void HideRowFinished(int row, bool hidden, const TransferFailure& failure) override;
  void HidePause(std::chrono::milliseconds pause) override;
  void HideCheckStarted(int rows) override;
  void HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) override;
  void HideCheckEnded(const HideCheck& check) override;
  void HideEnded(int hidden, int failed, bool stopped) override;
  void SessionKept(const Text& host) override;

  void RunStarted(TimePoint at);
  void RunEnded(const QString& outcome);
  void Refresh();
  void ScheduleRefresh();
  QString CountsText() const;
  QString RunText() const;

  QPointer<QLabel> line_;
  QPointer<QPushButton> stop_;
  QPointer<AnswerListModel> model_;
  std::shared_ptr<RowStore> rows_;
  QTimer ticker_;  // while a run goes
  QTimer soon_;    // one refresh after changes at rest

  RunProgress progress_;
  TimePoint at_{};         // when the report being made again was made
  bool boundary_ = false;  // a run started or ended in the reports being taken
  bool stopAsked_ = false;
  bool hideStoppedByLogin_ = false;
  bool autoSlow_ = false;
  QString notice_;
  QString sessionKept_;  // for the run's end: a reply tried to change the session
  QString listGap_;
  // Why each row failed or is unconfirmed, until a fetch replaces the rows or the row succeeds.
  std::unordered_map<int, TransferFailure> failures_;
  // How the rows the site's list settled as hidden came to be, for their tooltip.
  std::unordered_map<int, Settlement> settled_;
};
