// Fetching a 10,000-answer account (400 pages, 801 requests) through the main
// window under the Qt backend, against a bare libcurl loop making the same
// requests in the same run; the GUI thread's longest event-loop gap while the
// fetch runs; and keyword selection over the 10,000 rows against a plain scan
// of the same titles.
#include <QCheckBox>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "gui_run.h"
#include "harvest/fetch_all_answers.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

int main(int argc, char** argv) {
  constexpr int kAnswers = 10'000;
  // A round takes a fifth of a second now that the connection is kept: more of
  // them, so that one slow round of a shared machine does not move the median.
  constexpr int kRounds = 9;
  BenchProgram program(argc, argv);
  site::Account account = program.LogInNewAccount("bench", kAnswers);
  const std::string cookie = program.Site().SessionCookieName() + "=" + account.session;

  std::vector<double> bare;
  std::vector<double> fetch;
  double longestGap = 0;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    size_t bytes = 0;
    for (int offset = 0; offset <= kAnswers; offset += 25) {
      const int times = offset < kAnswers ? 2 : 1;  // the end-marker page is asked for once
      for (int k = 0; k < times; ++k) bytes += BareGet(AnswerPageUrl(offset), cookie).size();
    }
    bare.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (bytes == 0) return 1;

    fetch.push_back(RunOnWorkerThread([] { FetchAllAnswers(); }, false).seconds);
    if (program.Services().ListRowCount(Control::超级列表框1) != kAnswers) {
      std::printf("fetch listed %d rows, not %d\n", program.Services().ListRowCount(Control::超级列表框1), kAnswers);
      return 1;
    }
  }
  // One more run, watched: how long the window went without handling its events.
  longestGap = RunOnWorkerThread([] { FetchAllAnswers(); }, true).longestGapMs;
  const double ratio = Median(fetch) / Median(bare);
  std::printf("fetch of %d answers (801 requests), median of %d rounds\n", kAnswers, kRounds);
  std::printf("  baseline: bare libcurl loop, same requests  %8.3f s\n", Median(bare));
  std::printf("  FetchAllAnswers into the list               %8.3f s\n", Median(fetch));
  std::printf("  ratio                                       %8.2fx  (target <= 1.5x)\n", ratio);
  std::printf("  longest GUI event-loop gap                  %8.1f ms (target < 50 ms)\n", longestGap);

  // Five keywords over the 10,000 rows, on the GUI thread as the button runs it.
  const Text keywords = GbkFromUtf8("手机,电脑,Python,怎么办,微信");
  std::vector<Text> titles;
  for (const auto& a : account.answers) titles.push_back(a.title);
  std::vector<double> plain;
  std::vector<double> select;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    for (const char* k : {"手机", "电脑", "Python", "怎么办", "微信"}) {
      const Text keyword = GbkFromUtf8(k);
      for (const Text& title : titles) matches += FindText(title, keyword) != -1;
    }
    plain.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

    qobject_cast<QCheckBox*>(program.Services().Widget(Control::选择框全选反选))->setChecked(0);
    ToggleSelectAll();
    program.Services().SetEditText(Control::编辑框关键字, keywords);
    timer.restart();
    SelectByKeyword();
    select.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (matches == 0 || SelectionCount.load() == 0) return 1;
  }
  std::printf("keyword selection, 5 keywords over %d rows, median of %d rounds\n", kAnswers, kRounds);
  std::printf("  baseline: plain substring scan of the titles %8.2f ms\n", Median(plain));
  std::printf("  SelectByKeyword on the list                  %8.2f ms (target < 100 ms)\n", Median(select));
  std::printf("  ratio                                        %8.2fx\n", Median(select) / Median(plain));
  return 0;
}
