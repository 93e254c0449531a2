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
// seam: their reports come from the run's thread, are collected, and reach
// this object queued on the GUI thread. It also keeps the reason of every row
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

class RunStatus : public QObject {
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

  // One report of a run, as the run's thread made it.
  struct Report {
    enum class Kind {
      FetchStarted,
      FetchPage,
      FetchRetry,
      FetchRequest,
      FetchPageLost,
      FetchEnded,
      CheckStarted,
      CheckEnded,
      HideStarted,
      HideRowStarted,
      HideRowFinished,
      HidePause,
      HideEnded,
      HideCheckStarted,
      HideRowResent,
      HideRowSettled,
      HideCheckEnded,
      SessionKept
    };
    Kind kind = Kind::FetchStarted;
    TimePoint at{};
    int row = 0;             // HideRowStarted/Finished: the row
    int rows = 0;            // FetchPage/Ended: rows so far; HideStarted: rows ticked
    int pageOffset = 0;      // FetchPage/Retry/Ended
    int attempt = 0;         // FetchRetry
    int hidden = 0;          // HideEnded; CheckEnded: rows marked
    int failed = 0;          // HideEnded
    bool succeeded = false;  // HideRowFinished: the row was hidden
    bool stopped = false;    // HideEnded
    FetchEnd end = FetchEnd::EndMarker;
    std::chrono::milliseconds wait{0};       // FetchRetry, HidePause
    RowFailure failure{};                    // HideRowFinished of a failed row
    Text reason{};                           // FetchPageLost (GBK); SessionKept: the reply's host
    int unreadable = 0;                      // FetchPageLost: answers of the page not read; 0: the whole page
    Settlement how = Settlement::Unsettled;  // HideRowSettled
    HideCheck check{};                       // HideCheckEnded
  };

  void Take(std::vector<Report>& reports);
  void Apply(const Report& report);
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
  bool stopAsked_ = false;
  bool hideStoppedByLogin_ = false;
  bool autoSlow_ = false;
  QString notice_;
  QString sessionKept_;  // for the run's end: a reply tried to change the session
  QString listGap_;
  // Why each row failed or is unconfirmed, until a fetch replaces the rows or the row succeeds.
  std::unordered_map<int, RowFailure> failures_;
  // How the rows the site's list settled as hidden came to be, for their tooltip.
  std::unordered_map<int, Settlement> settled_;
};
