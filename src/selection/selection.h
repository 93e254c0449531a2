#pragma once

// The selection layer: ticking rows (all, by keyword, by hand) and the count of ticks.

#include <atomic>
#include <cstdint>

// The number of ticked rows as the selection handlers count it. The hide run
// reads and resets it from its own thread, hence atomic. It has no bounds of
// its own: a fetch empties the list without touching it, and an untick at 0
// makes it -1.
extern std::atomic<int32_t> SelectionCount;

// The list's RowCheckChanged handler: state is the row's check state read when
// the event is handled (1, 0 or -1).
void OnRowCheckChanged(int row, int state);
// The select-all check box's click handler (the box has already changed its tick).
void ToggleSelectAll();
// What a keyword handler did: the rows whose title holds a keyword, and of
// those the rows whose tick it changed.
struct KeywordTicks {
  int matched = 0;
  int changed = 0;
};

// The keyword button's click handler: ticks every row whose title holds one of
// the keyword box's comma-separated keywords (see KeywordList and
// KeywordMatcher for the rule). Keywords only add ticks.
KeywordTicks SelectByKeyword();
// The opposite, by the same rule: clears the tick of every row whose title
// holds one of the keyword box's keywords and keeps the others. Sets
// SelectionCount to the ticks that remain and shows them in the group caption,
// as TickOnlyFailedRows does. An empty keyword box changes nothing.
KeywordTicks UntickByKeyword();

// Ticks exactly the rows whose status reads "隐藏失败" and clears every other
// tick, so that the next hide run retries just those. Sets SelectionCount and
// the group caption to that number, as select-all does. Returns it.
int TickOnlyFailedRows();
// Clears the tick of every row whose status reads "隐藏成功" and keeps the
// others, so that a stopped run can go on without sending those again. Sets
// SelectionCount to the ticks that remain and shows them in the group
// caption. Returns that number.
int UntickHiddenRows();
