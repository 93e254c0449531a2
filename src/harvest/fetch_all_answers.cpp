#include "harvest/fetch_all_answers.h"

#include "harvest/page_reader.h"
#include "net/connection_scope.h"
#include "net/inet.h"
#include "platform/window_services.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

}  // namespace

void FetchAllAnswers() {
  // The pages come one after another over one kept connection: each costs
  // one round trip to the site instead of a handshake or two more.
  const inet::ConnectionScope connection;
  Observer().FetchStarted();
  ListDeleteAllRows(kList);
  // The rows from here on are this login's answers.
  inet::MarkListSession();
  SetEnabled(Control::按钮获取所有回答记录, false);
  SetEnabled(Control::按钮隐藏选中回答记录, false);
  SetCaption(Control::按钮获取所有回答记录, fixed::FetchBusyCaption());

  PageWalk walk;
  int appended = 0;
  // Each page: the end it brings the walk to, or none to go on.
  const auto readPage = [&](int pageOffset) -> std::optional<FetchEnd> {
    const PageRead first = ReadAnswerPage(pageOffset, PageUse::EndMarkerOnly);
    if (first.kind == PageRead::Kind::EndMarker) return FetchEnd::EndMarker;

    // The page is read a second time for its rows, as the site expects.
    PageRead page = first;
    if (first.kind == PageRead::Kind::Answers) page = ReadAnswerPage(pageOffset);
    // A page cut off by a stop is not taken: it may end anywhere. Nothing
    // came back try after try, or the login page: asking on would only keep
    // the buttons disabled.
    if (const auto readEnd = WalkEndOf(page)) return readEnd;
    if (page.kind == PageRead::Kind::Lost) Observer().FetchPageLost({pageOffset, page.reason});
    // The answers read are taken; the rest are lost as a page is.
    if (page.answers.unreadable > 0) Observer().FetchPageLost({pageOffset, page.reason, page.answers.unreadable});
    // Answers only: a marker on the second read (the list shrank meanwhile) adds nothing.
    const PageAnswers& answers = page.answers;
    // A site that serves the same answers again will never reach the end.
    if (!walk.Repeats(answers)) {
      for (size_t i = 0; i < answers.ids.size(); ++i) {
        ++appended;
        const int row = ListAppendRow(kList, DecimalText(appended));
        ListSetCellText(kList, row, 1, answers.titles[i]);
        ListSetCellText(kList, row, 2, answers.ids[i]);
        ListSetCellText(kList, row, 3, answers.checkCodes[i]);
        ListSetCellText(kList, row, 4, fixed::StatusFetched());
      }
    }
    SetCaption(Control::分组框1, fixed::GroupCaptionPrefix() + DecimalText(ListRowCount(kList)) + ")");
    return walk.Advance(answers);
  };
  const FetchEnd end = walk.Walk([&] { return appended; }, readPage);

  SetEnabled(Control::按钮获取所有回答记录, true);
  SetEnabled(Control::按钮隐藏选中回答记录, true);
  SetCaption(Control::按钮获取所有回答记录, fixed::FetchCaption());
  Observer().FetchEnded(end, walk.pageOffset(), appended);
}
