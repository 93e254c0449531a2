// Fuzzes the keyword automaton against the loop of FindText calls it replaces:
// an arbitrary keyword box text, split as the window splits it, over a few
// arbitrary titles.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "selection/keyword_matcher.h"
#include "text/gbk_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<Text> keywords = KeywordList(TextOf(input.ConsumeRandomLengthString(64)));
  const KeywordMatcher matcher(keywords);
  while (input.remaining_bytes() > 0) {
    const Text title = input.ConsumeRandomLengthString(48);
    Check(matcher.Matches(title) == detail::HoldsAnyKeywordByFind(title, keywords), "same as the FindText loop");
  }
  return 0;
}
