#include "harvest/check_hidden_answers.h"

#include <unordered_set>
#include <vector>

#include "harvest/page_reader.h"
#include "net/connection_scope.h"
#include "net/inet.h"
#include "platform/window_services.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

// Marks the rows whose id is not listed; returns how many read so now.
int MarkRowsNoLongerListed(const std::unordered_set<Text>& listed) {
  int marked = 0;
  const int rows = ListRowCount(kList);
  for (int row = 0; row < rows; ++row) {
    const Text id = ListGetCellText(kList, row, 2);
    // A row without an id was never an answer of the site's list.
    if (id.empty() || listed.count(id) > 0) continue;
    ListSetCellText(kList, row, 4, fixed::StatusUnlisted());
    ++marked;
  }
  return marked;
}

}  // namespace

ListedAnswers ReadListedAnswers() {
  // One connection to the site for the whole reading, closed when it ends.
  const inet::ConnectionScope connection;
  ListedAnswers result;
  // Another login's list would clear or keep rows it never held.
  if (inet::ListSessionChanged()) {
    result.end = FetchEnd::OtherLogin;
    return result;
  }
  PageWalk walk;
  std::unordered_set<Text>& listed = result.ids;
  bool lostAny = false;
  // Each page: the end it brings the walk to, or none to go on.
  const auto readPage = [&](int pageOffset) -> std::optional<FetchEnd> {
    const PageRead page = ReadAnswerPage(pageOffset);
    if (page.kind == PageRead::Kind::EndMarker) return FetchEnd::EndMarker;
    if (const auto readEnd = WalkEndOf(page)) return readEnd;
    if (page.kind == PageRead::Kind::Lost) {
      lostAny = true;
      result.lost.push_back({pageOffset, page.reason});
      Observer().FetchPageLost(result.lost.back());
    }
    // An answer whose id could be read is listed, whatever else it lacks;
    // one without even that could be any row.
    const PageAnswers& answers = page.answers;
    const int unknown = answers.unreadable - static_cast<int>(answers.unreadableIds.size());
    if (unknown > 0) {
      lostAny = true;
      result.lost.push_back({pageOffset, page.reason, unknown});
      Observer().FetchPageLost(result.lost.back());
    }
    if (!walk.Repeats(answers)) {
      listed.insert(answers.ids.begin(), answers.ids.end());
      listed.insert(answers.unreadableIds.begin(), answers.unreadableIds.end());
    }
    return walk.Advance(answers);
  };
  const FetchEnd end = walk.Walk([&] { return static_cast<int>(listed.size()); }, readPage);

  result.end = end;
  result.pageOffset = walk.pageOffset();
  // An answer on a page not read would be taken for hidden: only a whole list tells.
  result.whole = end == FetchEnd::EndMarker && !lostAny;
  return result;
}

void CheckHiddenAnswers() {
  Observer().CheckStarted();
  SetEnabled(Control::按钮获取所有回答记录, false);
  SetEnabled(Control::按钮隐藏选中回答记录, false);

  const ListedAnswers list = ReadListedAnswers();
  int marked = 0;
  if (list.whole) marked = MarkRowsNoLongerListed(list.ids);

  SetEnabled(Control::按钮获取所有回答记录, true);
  SetEnabled(Control::按钮隐藏选中回答记录, true);
  Observer().CheckEnded(list.end, list.pageOffset, static_cast<int>(list.ids.size()), marked);
}
