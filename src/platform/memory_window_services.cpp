/*
 * Keeps a window's state in memory: list rows in a RowStore, and per-control enabled flags, texts
 * and check states, plus one progress bar, all under mutex_. Most calls read or change that state
 * under the lock and release it. Then, when logging_ is on, they build an entry with Describe and
 * pass it to Log. Log appends the entry under the lock and runs the after-each-call hook outside
 * it. A hand click on a row's check box changes the row at once and queues the row index, and
 * RunQueuedEvents later hands each queued row to the row-check handler with its state read at
 * delivery.
 */
#include "platform/memory_window_services.h"

#include <cstdlib>

// The entry is the operation, the control's name and then rest, which is added only when it is
// non-empty, e.g. "ListSetRowCheck" plus the name plus "3 1".
std::string MemoryWindowServices::Describe(const char* operation, Control control, const std::string& rest) {
  std::string entry = std::string(operation) + " " + ControlName(control);
  if (!rest.empty()) entry += " " + rest;
  return entry;
}

void MemoryWindowServices::Log(const std::string& entry) {
  // The hook is copied under the lock and called after the lock is released, so other threads can
  // make calls while it runs.
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
    hook = afterEachCall_;
  }
  if (hook) hook(entry);
}

int MemoryWindowServices::ListRowCount(Control list) {
  int n;
  {
    std::lock_guard lock(mutex_);
    n = rows_.RowCount();
  }
  // The entry is written only after the state change and after the lock is released, so a hook
  // sees the new state.
  if (logging_) Log(Describe("ListRowCount", list));
  return n;
}

int MemoryWindowServices::ListAppendRow(Control list, const Text& column0) {
  int index;
  {
    std::lock_guard lock(mutex_);
    index = rows_.AppendRow(column0);
  }
  if (logging_) Log(Describe("ListAppendRow", list, Utf8FromGbk(column0)));
  return index;
}

Text MemoryWindowServices::ListGetCellText(Control list, int row, int column) {
  Text text;
  {
    std::lock_guard lock(mutex_);
    text = rows_.CellText(row, column);
  }
  if (logging_) Log(Describe("ListGetCellText", list, std::to_string(row) + " " + std::to_string(column)));
  return text;
}

void MemoryWindowServices::ListSetCellText(Control list, int row, int column, const Text& text) {
  {
    std::lock_guard lock(mutex_);
    rows_.SetCellText(row, column, text);
  }
  if (logging_)
    Log(Describe("ListSetCellText", list,
                 std::to_string(row) + " " + std::to_string(column) + " " + Utf8FromGbk(text)));
}

// RowCheck's result is passed through as it is; ClickRowCheckBox treats a negative one as a row
// that does not exist.
int MemoryWindowServices::ListGetRowCheck(Control list, int row) {
  int state = -1;
  {
    std::lock_guard lock(mutex_);
    state = rows_.RowCheck(row);
  }
  if (logging_) Log(Describe("ListGetRowCheck", list, std::to_string(row)));
  return state;
}

void MemoryWindowServices::ListSetRowCheck(Control list, int row, int state) {
  {
    std::lock_guard lock(mutex_);
    // Any non-zero state ticks the row, so a state of 2 reads back as 1 from Rows().
    rows_.SetRowCheck(row, state != 0);
  }
  if (logging_) Log(Describe("ListSetRowCheck", list, std::to_string(row) + " " + std::to_string(state)));
}

// No state is kept for scrolling, so this call is only logged.
void MemoryWindowServices::ListEnsureVisible(Control list, int row) {
  if (logging_) Log(Describe("ListEnsureVisible", list, std::to_string(row)));
}

void MemoryWindowServices::ListDeleteAllRows(Control list) {
  {
    std::lock_guard lock(mutex_);
    // Queued RowCheckChanged events stay: they read the row when handled (-1 once it is gone).
    rows_.DeleteAllRows();
  }
  if (logging_) Log(Describe("ListDeleteAllRows", list));
}

void MemoryWindowServices::SetEnabled(Control control, bool enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_[control] = enabled;
  }
  if (logging_) Log(Describe("SetEnabled", control, enabled ? "1" : "0"));
}

bool MemoryWindowServices::IsEnabled(Control control) {
  std::lock_guard lock(mutex_);
  auto it = enabled_.find(control);
  // A control that was never set reports enabled; only an explicit false disables it.
  return it == enabled_.end() || it->second;
}

void MemoryWindowServices::SetCaption(Control control, const Text& text) {
  {
    std::lock_guard lock(mutex_);
    captions_[control] = text;
  }
  if (logging_) Log(Describe("SetCaption", control, Utf8FromGbk(text)));
}

Text MemoryWindowServices::GetCaption(Control control) {
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty Text for a control not yet seen, so reading a caption creates its
  // entry.
  return captions_[control];
}

Text MemoryWindowServices::GetEditText(Control edit) {
  Text text;
  {
    std::lock_guard lock(mutex_);
    // Edit texts share captions_ with SetCaption, so a caption set on a control reads back as its
    // edit text.
    text = captions_[edit];
  }
  if (logging_) Log(Describe("GetEditText", edit));
  return text;
}

void MemoryWindowServices::SetEditText(Control edit, const Text& text) {
  std::lock_guard lock(mutex_);
  captions_[edit] = text;
}

int MemoryWindowServices::GetChecked(Control checkBox) {
  int state;
  {
    std::lock_guard lock(mutex_);
    // A check box never set reads 0.
    state = checked_[checkBox];
  }
  if (logging_) Log(Describe("GetChecked", checkBox));
  return state;
}

void MemoryWindowServices::SetChecked(Control checkBox, int state) {
  std::lock_guard lock(mutex_);
  checked_[checkBox] = state;
}

void MemoryWindowServices::SetProgressMaximum(Control bar, int maximum) {
  {
    std::lock_guard lock(mutex_);
    progressMaximum_ = maximum;
  }
  if (logging_) Log(Describe("SetProgressMaximum", bar, std::to_string(maximum)));
}

// One maximum and one position serve every bar control; the control argument is not used.
int MemoryWindowServices::GetProgressMaximum(Control) {
  std::lock_guard lock(mutex_);
  return progressMaximum_;
}

int MemoryWindowServices::GetProgressPosition(Control bar) {
  int position;
  {
    std::lock_guard lock(mutex_);
    position = progressPosition_;
  }
  if (logging_) Log(Describe("GetProgressPosition", bar));
  return position;
}

void MemoryWindowServices::SetProgressPosition(Control bar, int position) {
  {
    std::lock_guard lock(mutex_);
    progressPosition_ = position;
  }
  if (logging_) Log(Describe("SetProgressPosition", bar, std::to_string(position)));
}

// There is no message loop; queued row events wait for RunQueuedEvents.
void MemoryWindowServices::ProcessPendingMessages() {}

void MemoryWindowServices::LoadWindowModal(Control window, Control owner) {
  if (logging_) Log(Describe("LoadWindowModal", window, ControlName(owner)));
}

void MemoryWindowServices::UnloadWindow(Control window) {
  if (logging_) Log(Describe("UnloadWindow", window));
}

void MemoryWindowServices::EndProgram(int exitCode) {
  // std::_Exit ends the process at once, without destructors or atexit handlers.
  std::_Exit(exitCode);
}

void MemoryWindowServices::ClickRowCheckBox(int row) {
  std::lock_guard lock(mutex_);
  const int check = rows_.RowCheck(row);
  // A row that does not exist reads negative: nothing changes and nothing is queued.
  if (check < 0) return;
  // A row at 1 becomes unticked, and any other state becomes ticked.
  rows_.SetRowCheckByHand(row, check != 1);
  queuedChecks_.push_back(row);
}

void MemoryWindowServices::RunQueuedEvents() {
  std::vector<int> queued;
  std::function<void(int, int)> handler;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the whole queue, so clicks made inside the handler wait for the next
    // RunQueuedEvents and do not extend this loop.
    queued.swap(queuedChecks_);
    handler = rowCheckChanged_;
  }
  for (int row : queued) {
    int state;
    {
      std::lock_guard lock(mutex_);
      // The state is read per delivery: two clicks on row 2 deliver row 2's current state twice,
      // and a row deleted meanwhile delivers -1.
      state = rows_.RowCheck(row);
    }
    if (handler) handler(row, state);
  }
}

void MemoryWindowServices::SetRowCheckChangedHandler(std::function<void(int, int)> handler) {
  std::lock_guard lock(mutex_);
  rowCheckChanged_ = std::move(handler);
}

std::vector<MemoryWindowServices::Row> MemoryWindowServices::Rows() {
  std::lock_guard lock(mutex_);
  // rows_.Rows() is read directly, so the store's own mutex is held too while it is copied.
  std::lock_guard rowsLock(rows_.Mutex());
  std::vector<Row> rows;
  rows.reserve(rows_.Rows().size());
  for (const RowStore::Row& row : rows_.Rows()) rows.push_back({row.cells, row.checked ? 1 : 0});
  return rows;
}

std::vector<std::string> MemoryWindowServices::TakeLog() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // The swap empties the log, so each entry is returned once.
  out.swap(log_);
  return out;
}

void MemoryWindowServices::SetAfterEachCall(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  afterEachCall_ = std::move(hook);
}
