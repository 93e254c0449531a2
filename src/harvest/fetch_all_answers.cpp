#include "harvest/fetch_all_answers.h"

#include <climits>
#include <vector>

#include "extract/extract_all_between.h"
#include "net/connection_scope.h"
#include "net/simple_get.h"
#include "platform/site_config.h"
#include "platform/window_services.h"
#include "run/run_clock.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

// The answers of one page, paired by their order in the page; empty when the
// page holds none or its three counts disagree.
struct PageAnswers {
  std::vector<Text> ids;
  std::vector<Text> checkCodes;
  std::vector<Text> titles;
};

PageAnswers ParsePage(const Text& page) {
  PageAnswers answers;
  const int n = ExtractAllBetween(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight(), answers.ids);
  if (n == 0) return {};
  if (ExtractAllBetween(page, fixed::CheckCodeLeft(), fixed::CheckCodeRight(), answers.checkCodes) != n) return {};
  if (ExtractAllBetween(page, fixed::TitleLeft(), fixed::TitleRight(), answers.titles) != n) return {};
  return answers;
}

// One request for a page. A reply with nothing at all in it (refused, reset
// before the first byte, no such host) is asked for again, since one dropped
// connection must not cut the list short; empty after the last try.
Bytes GetPage(const Text& url, int pageOffset) {
  Bytes body = SimpleHttpGet(url);
  int attempt = 1;
  for (const auto wait : kPageRetryWaits) {
    if (!body.empty() || StopRequested()) break;
    ++attempt;
    Observer().FetchRetry(pageOffset, attempt, wait);
    if (!RunTime().Wait(wait)) break;
    body = SimpleHttpGet(url);
  }
  return body;
}

}  // namespace

void FetchAllAnswers() {
  // The pages come one after another over one kept connection: each costs
  // one round trip to the site instead of a handshake or two more.
  const inet::ConnectionScope connection;
  Observer().FetchStarted();
  ListDeleteAllRows(kList);
  SetEnabled(Control::按钮获取所有回答记录, false);
  SetEnabled(Control::按钮隐藏选中回答记录, false);
  SetCaption(Control::按钮获取所有回答记录, fixed::FetchBusyCaption());

  int32_t pageOffset = 0;
  int appended = 0;
  int fruitlessPages = 0;
  std::vector<Text> previousIds;
  FetchEnd end = FetchEnd::EndMarker;
  for (;;) {
    if (StopRequested()) {
      end = FetchEnd::Stopped;
      break;
    }
    Observer().FetchPage(pageOffset, appended);
    const Text url = AnswerPageUrl(pageOffset);
    const Bytes firstBytes = GetPage(url, pageOffset);
    // A page cut off by a stop is not taken: it may end anywhere.
    if (StopRequested()) {
      end = FetchEnd::Stopped;
      break;
    }
    const Text first = TextOf(firstBytes);
    if (FindText(first, fixed::EndMarker()) != -1) break;
    // Nothing came back, try after try: the site is unreachable; asking on
    // would only keep the buttons disabled.
    if (firstBytes.empty()) {
      end = FetchEnd::Unreachable;
      break;
    }

    const Bytes pageBytes = GetPage(url, pageOffset);
    if (StopRequested()) {
      end = FetchEnd::Stopped;
      break;
    }
    if (pageBytes.empty()) {
      end = FetchEnd::Unreachable;
      break;
    }
    PageAnswers answers = ParsePage(TextOf(pageBytes));
    // A site that serves the same answers again will never reach the end.
    const bool repeated = !answers.ids.empty() && answers.ids == previousIds;
    if (!repeated) {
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

    if (repeated) {
      end = FetchEnd::RepeatedPage;
      break;
    }
    fruitlessPages = answers.ids.empty() ? fruitlessPages + 1 : 0;
    if (fruitlessPages >= kMaxFruitlessPages) {
      end = FetchEnd::NoAnswers;
      break;
    }
    previousIds = std::move(answers.ids);
    if (pageOffset > INT32_MAX - fixed::kPageStep) {
      end = FetchEnd::OffsetLimit;
      break;
    }
    pageOffset += fixed::kPageStep;
  }

  SetEnabled(Control::按钮获取所有回答记录, true);
  SetEnabled(Control::按钮隐藏选中回答记录, true);
  SetCaption(Control::按钮获取所有回答记录, fixed::FetchCaption());
  Observer().FetchEnded(end, pageOffset, appended);
}
