#pragma once

// The fetch: every answer of the account into the list.

#include <array>
#include <chrono>

// Fills the answer list with every answer of the logged-in account, page by
// page. Runs to its end on the calling thread (the fetch button starts it on a
// thread of its own). A stop (RequestStop) ends it after the request in
// flight is cut; the rows appended so far stay. A page given up after its
// tries (ReadAnswerPage) is reported as lost and the run goes on with the
// next; a page request that ends on the login page ends the run at once. The
// installed RunObserver hears the pages and why the run ended.
void FetchAllAnswers();

// A run also ends after this many pages in a row that added no row, so that a
// site that never sends the end marker cannot keep the buttons disabled for
// ever. The site itself never serves an answerless page before the end marker;
// only pages given up add none, and each of them is reported as lost.
constexpr int kMaxFruitlessPages = 10;

// A page request whose reply holds neither the end marker nor the page's
// answers is made again after these waits (three tries in all) before the page
// is given up, or, when nothing came back at all, the site counts as unreachable.
inline constexpr std::array<std::chrono::milliseconds, 2> kPageRetryWaits{std::chrono::milliseconds(1000),
                                                                          std::chrono::milliseconds(3000)};
