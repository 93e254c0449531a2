/*
 * Holds the shared answer rows behind one recursive lock. Every call takes the lock and
 * range-checks the row and column, answering an empty text, -1 or false instead of failing. Writes
 * the view must hear of widen the pending row span and call the listener. The model later takes
 * and clears that span with TakePending. DeleteAllRows replaces any span with a reset.
 */
#include "platform/row_store.h"

#include <algorithm>

int RowStore::RowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

int RowStore::AppendRow(const Text& column0) {
  std::lock_guard lock(mutex_);
  Row row;
  row.cells[0] = TextOf(column0);
  rows_.push_back(std::move(row));
  if (listener_) listener_();
  // The pending span is not widened here; the listener alone reports the new row. The index
  // returned is the new last one, so the first row appended gets 0.
  return static_cast<int>(rows_.size()) - 1;
}

Text RowStore::CellText(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (!Valid(row) || column < 0 || column >= kColumns) return {};
  return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

void RowStore::SetCellText(int row, int column, const Text& text) {
  std::lock_guard lock(mutex_);
  if (!Valid(row) || column < 0 || column >= kColumns) return;
  rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = TextOf(text);
  Changed(row);
}

int RowStore::RowCheck(int row) const {
  std::lock_guard lock(mutex_);
  if (!Valid(row)) return -1;
  return rows_[static_cast<size_t>(row)].checked ? 1 : 0;
}

void RowStore::SetRowCheck(int row, bool checked) {
  std::lock_guard lock(mutex_);
  if (!Valid(row)) return;
  Row& r = rows_[static_cast<size_t>(row)];
  // An unchanged tick returns early, so neither the count nor the pending span moves.
  if (r.checked == checked) return;
  r.checked = checked;
  checkedCount_ += checked ? 1 : -1;
  Changed(row);
}

bool RowStore::SetRowCheckByHand(int row, bool checked) {
  std::lock_guard lock(mutex_);
  if (!Valid(row)) return false;
  Row& r = rows_[static_cast<size_t>(row)];
  // No Changed call: the model that took the click already knows, so no batch is scheduled.
  if (r.checked != checked) {
    r.checked = checked;
    checkedCount_ += checked ? 1 : -1;
  }
  return true;
}

int RowStore::CheckedCount() const {
  std::lock_guard lock(mutex_);
  return checkedCount_;
}

void RowStore::DeleteAllRows() {
  std::lock_guard lock(mutex_);
  rows_.clear();
  checkedCount_ = 0;
  // Any span gathered so far is dropped; the reset makes the view reload everything.
  pending_ = Pending{};
  pending_.reset = true;
  if (listener_) listener_();
}

void RowStore::Changed(int row) {
  // Changes at rows 7 and then 3 leave a span of 3 to 7.
  pending_.changedFirst = pending_.changedFirst < 0 ? row : std::min(pending_.changedFirst, row);
  pending_.changedLast = std::max(pending_.changedLast, row);
  if (listener_) listener_();
}

RowStore::Pending RowStore::TakePending() {
  std::lock_guard lock(mutex_);
  Pending taken = pending_;
  pending_ = Pending{};
  return taken;
}

void RowStore::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}
