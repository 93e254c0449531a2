#pragma once

#include <QObject>
#include <QString>
#include <functional>

class AnswerListView;
class QAction;
class QMenu;
class QWidget;
class QtWindowServices;
class RunStatus;

// The answer list's context menu and its shortcuts: tick only the failed rows,
// untick the hidden ones (Ctrl+R), untick by the keywords in the keyword box,
// export the list (Ctrl+S), copy the
// highlighted row (Ctrl+C) or why it failed in full, and the pacing of the hide requests. Like the
// other selection controls, each stays usable while a run goes: the ticking
// actions hold the rows while they work, the pacing applies from the next
// hide run on.
class ListActions : public QObject {
  Q_OBJECT

 public:
  // Asks where the export goes, under `title`; an empty answer cancels it.
  using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggestedPath, const QString& title)>;

  ListActions(QtWindowServices& services, AnswerListView* list, RunStatus* status, QWidget* window);

  QMenu* Menu() const { return menu_; }

  void TickOnlyFailed();
  void UntickHidden();
  // 一键选中, from its button or Enter in the keyword box: ticks by the
  // keywords and says in the status line how many rows they ticked.
  void TickByKeyword();
  void UntickByKeyword();
  // Asks for a file (a save dialog), writes the list into it as CSV, and says
  // in the status line how that went. Nothing is written without a file chosen.
  // When the last fetch left the list incomplete, the dialog's title says so.
  void Export();
  void CopyHighlightedRow();
  // The highlighted row's failure with the site's whole reply, to the clipboard.
  void CopyFailureDetails();
  // Starts a check (CheckHiddenAnswers) on a thread of its own, unless a run is going.
  void CheckHidden();

  // The file chooser of every export; nullptr restores the standard save dialog.
  // Kept as the process-wide chooser (platform/save_file_chooser.h).
  static void SetSaveFileChooser(SaveFileChooser chooser);
  // Where the save dialog starts: the documents folder (the home folder when
  // there is none), 回答记录-YYYYMMDD-HHMM.csv.
  static QString SuggestedExportPath();

 private:
  // The keyword box's ticking or unticking, and what the status line says of it.
  void KeywordTicking(bool tick);

  QtWindowServices& services_;
  AnswerListView* list_;
  RunStatus* status_;
  QWidget* window_;
  QMenu* menu_;

  int HighlightedRow() const;
};
