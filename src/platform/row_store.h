#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "text/gbk_text.h"

// The rows of the answer list: five GBK cells and a tick each, plain data under
// one lock, kept alike by both window backends. Any thread reads and writes them directly (a fetch makes five calls
// a row; a round trip to the GUI thread for each cost more than the network).
// The store outlives the view, so a thread still running when the window is
// gone never touches freed memory. Cells stay GBK bytes so that what a routine
// writes it reads back byte for byte.
class RowStore {
 public:
  static constexpr int kColumns = 5;
  struct Row {
    std::array<Text, kColumns> cells;
    bool checked = false;
  };
  // What the view has not heard of yet.
  struct Pending {
    bool reset = false;
    int changedFirst = -1;
    int changedLast = -1;
  };

  // Held by the GUI thread for the length of an event handler, so that no
  // other thread's call lands in the middle of one.
  std::recursive_mutex& Mutex() const { return mutex_; }

  int RowCount() const;
  int AppendRow(const Text& column0);
  Text CellText(int row, int column) const;
  void SetCellText(int row, int column, const Text& text);
  // 1, 0, or -1 for a row that does not exist.
  int RowCheck(int row) const;
  void SetRowCheck(int row, bool checked);
  // A tick changed by hand: the view is told by the model itself, so no
  // batch is asked for. False for a row that does not exist.
  bool SetRowCheckByHand(int row, bool checked);
  // Ticked rows, kept as ticks change: the status line asks for it often, and
  // walking 10,000 rows each time would cost the GUI thread.
  int CheckedCount() const;
  void DeleteAllRows();

  // For the model, with the lock held: the rows themselves and what changed.
  const std::vector<Row>& Rows() const { return rows_; }
  Pending TakePending();
  // Called with the lock held whenever something changed that the view must hear of.
  void SetChangeListener(std::function<void()> listener);

 private:
  bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
  void Changed(int row);

  mutable std::recursive_mutex mutex_;
  std::vector<Row> rows_;
  int checkedCount_ = 0;
  Pending pending_;
  std::function<void()> listener_;
};
