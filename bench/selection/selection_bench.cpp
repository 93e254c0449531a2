// 一键选中 over a 20,000-row list (the stand-in site's generated titles) with
// 10,000 keywords, against one keyword in the same run. Each round starts from
// a list without ticks, so every round does the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_window_services.h"
#include "selection/keyword_matcher.h"
#include "selection/selection.h"
#include "site/stand_in_site.h"
#include "text/fixed_texts.h"

namespace {

constexpr int kRows = 20'000;
constexpr int kKeywords = 10'000;

MemoryWindowServices& Window() {
  static MemoryWindowServices* window = [] {
    auto* w = new MemoryWindowServices;
    const site::Account account = site::StandInSite::GenerateAccount("bench", "pw", kRows);
    for (int i = 0; i < kRows; ++i) {
      const int row = w->ListAppendRow(Control::超级列表框1, DecimalText(i + 1));
      w->ListSetCellText(Control::超级列表框1, row, 1, account.answers[static_cast<size_t>(i)].title);
    }
    return w;
  }();
  return *window;
}

// Keywords of two or three Chinese characters from the common range, nearly
// all absent from the titles, so that every title is read to its end; the
// last one is in many titles.
Text ManyKeywords() {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> lead(0xB0, 0xD7);
  std::uniform_int_distribution<int> trail(0xA1, 0xFE);
  Text text;
  for (int k = 0; k < kKeywords - 1; ++k) {
    const int characters = 2 + k % 2;
    for (int c = 0; c < characters; ++c) {
      text += static_cast<char>(lead(random));
      text += static_cast<char>(trail(random));
    }
    text += ',';
  }
  return text + GbkFromUtf8("手机");
}

void SelectRound(benchmark::State& state, const Text& keywordText) {
  MemoryWindowServices& window = Window();
  InstallWindowServices(&window);
  window.SetEditText(Control::编辑框关键字, keywordText);
  int ticked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int row = 0; row < kRows; ++row) window.ListSetRowCheck(Control::超级列表框1, row, 0);
    SelectionCount = 0;
    state.ResumeTiming();
    ticked = SelectByKeyword().changed;
  }
  state.counters["ticked"] = ticked;
  InstallWindowServices(nullptr);
}

void BM_OneKeyword(benchmark::State& state) {
  SelectRound(state, GbkFromUtf8("手机"));
}
BENCHMARK(BM_OneKeyword)->Unit(benchmark::kMillisecond);

void BM_TenThousandKeywords(benchmark::State& state) {
  static const Text keywords = ManyKeywords();
  SelectRound(state, keywords);
}
BENCHMARK(BM_TenThousandKeywords)->Unit(benchmark::kMillisecond);

// The same keywords found one after another with FindText, as the handler did
// before it had the automaton: the figure the automaton is there to beat.
void BM_TenThousandKeywordsByFind(benchmark::State& state) {
  static const std::vector<Text> keywords = KeywordList(ManyKeywords());
  MemoryWindowServices& window = Window();
  int holding = 0;
  for (auto _ : state) {
    holding = 0;
    for (int row = 0; row < kRows; ++row) {
      holding += detail::HoldsAnyKeywordByFind(window.ListGetCellText(Control::超级列表框1, row, 1), keywords);
    }
  }
  state.counters["ticked"] = holding;
}
BENCHMARK(BM_TenThousandKeywordsByFind)->Unit(benchmark::kMillisecond)->Iterations(1);

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto one = reporter.seconds.find("BM_OneKeyword");
  const auto many = reporter.seconds.find("BM_TenThousandKeywords");
  if (one != reporter.seconds.end() && many != reporter.seconds.end()) {
    std::printf("%d keywords over %d rows: %.1f ms (target < 100 ms), one keyword %.1f ms, ratio %.1fx\n", kKeywords,
                kRows, many->second * 1e3, one->second * 1e3, many->second / one->second);
  }
  const auto byFind = reporter.seconds.find("BM_TenThousandKeywordsByFind/iterations:1");
  if (many != reporter.seconds.end() && byFind != reporter.seconds.end()) {
    std::printf("the same keywords one after another with FindText: %.0f ms\n", byFind->second * 1e3);
  }
  benchmark::Shutdown();
  return 0;
}
