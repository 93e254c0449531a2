/*
 * Handles the list's ticks and keeps SelectionCount and the group box caption "…ticked/total)" in
 * step with them. OnRowCheckChanged moves the count by one per event, and SelectByKeyword adds the
 * ticks it makes. Select-all, UntickByKeyword, TickOnlyFailedRows and UntickHiddenRows set the
 * count outright. The last three get it by counting the rows left ticked.
 */
#include "selection/selection.h"

#include <vector>

#include "platform/window_services.h"
#include "selection/keyword_matcher.h"
#include "text/fixed_texts.h"

std::atomic<int32_t> SelectionCount{0};

namespace {

constexpr Control kList = Control::超级列表框1;

void ShowCount(long long first, long long second) {
  SetCaption(Control::分组框1, fixed::GroupCaptionPrefix() + DecimalText(first) + "/" + DecimalText(second) + ")");
}

}  // namespace

void OnRowCheckChanged(int /*row*/, int state) {
  // A state of -1 leaves the count unchanged but still redraws the caption.
  if (state == 1) {
    ++SelectionCount;
  } else if (state == 0) {
    --SelectionCount;
  }
  ShowCount(SelectionCount.load(), ListRowCount(kList));
}

void ToggleSelectAll() {
  const bool ticking = GetChecked(Control::选择框全选反选) == 1;
  const int t = ListRowCount(kList);
  for (int row = 0; row < t; ++row) ListSetRowCheck(kList, row, ticking ? 1 : 0);
  // The count is set outright to the row total or 0, whatever it held before.
  SelectionCount = ticking ? t : 0;
  ShowCount(ticking ? t : 0, t);
}

KeywordTicks SelectByKeyword() {
  KeywordTicks result;
  SetEnabled(Control::按钮一键选中, false);
  const Text keywordText = GetEditText(Control::编辑框关键字);
  // With no rows or no keyword text, nothing is ticked and the caption is left as it was.
  if (ListRowCount(kList) > 0 && !keywordText.empty()) {
    // Every keyword in one pass over each title: thousands of keywords over
    // thousands of rows would otherwise hold the window for seconds.
    const KeywordMatcher matcher(KeywordList(keywordText));
    const int t = ListRowCount(kList);
    for (int row = 0; row < t; ++row) {
      if (!matcher.Matches(ListGetCellText(kList, row, 1))) continue;
      ++result.matched;
      // Only rows not ticked yet are ticked and counted, so the count grows by exactly `changed`.
      if (ListGetRowCheck(kList, row) != 1) {
        ListSetRowCheck(kList, row, 1);
        ++SelectionCount;
        ++result.changed;
      }
    }
    if (result.matched > 0) ShowCount(SelectionCount.load(), t);
  }
  SetEnabled(Control::按钮一键选中, true);
  return result;
}

KeywordTicks UntickByKeyword() {
  KeywordTicks result;
  const Text keywordText = GetEditText(Control::编辑框关键字);
  const int t = ListRowCount(kList);
  // An empty box returns before the count or the caption is touched.
  if (keywordText.empty()) return result;
  const KeywordMatcher matcher(KeywordList(keywordText));
  int ticked = 0;
  for (int row = 0; row < t; ++row) {
    const bool wasTicked = ListGetRowCheck(kList, row) == 1;
    if (!matcher.Matches(ListGetCellText(kList, row, 1))) {
      // Kept ticks are counted here, and matched rows end unticked. So the new count is a fresh
      // tally, not the old count minus `changed`.
      if (wasTicked) ++ticked;
      continue;
    }
    ++result.matched;
    if (wasTicked) {
      ListSetRowCheck(kList, row, 0);
      ++result.changed;
    }
  }
  SelectionCount = ticked;
  ShowCount(ticked, t);
  return result;
}

int TickOnlyFailedRows() {
  const int t = ListRowCount(kList);
  int ticked = 0;
  for (int row = 0; row < t; ++row) {
    // Column 4 holds the status, compared as exact text.
    const bool failed = ListGetCellText(kList, row, 4) == fixed::StatusHideFailed();
    // A row is written only when its tick differs from the wanted one.
    if (ListGetRowCheck(kList, row) != (failed ? 1 : 0)) ListSetRowCheck(kList, row, failed ? 1 : 0);
    if (failed) ++ticked;
  }
  SelectionCount = ticked;
  ShowCount(ticked, t);
  return ticked;
}

int UntickHiddenRows() {
  const int t = ListRowCount(kList);
  int ticked = 0;
  for (int row = 0; row < t; ++row) {
    if (ListGetRowCheck(kList, row) != 1) continue;
    // A row a check found gone from the site's list is as hidden as a confirmed one.
    const Text status = ListGetCellText(kList, row, 4);
    // A row still ticked with any other status stays ticked and is counted.
    if (status == fixed::StatusHidden() || status == fixed::StatusUnlisted()) {
      ListSetRowCheck(kList, row, 0);
    } else {
      ++ticked;
    }
  }
  SelectionCount = ticked;
  ShowCount(ticked, t);
  return ticked;
}
