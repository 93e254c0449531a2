#pragma once

// The fetch: every answer of the account into the list.

#include <array>
#include <chrono>

// Fills the answer list with every answer of the logged-in account, page by
// page. Runs to its end on the calling thread (the fetch button starts it on a
// thread of its own). A stop (RequestStop) ends it after the request in
// flight is cut; the rows appended so far stay. The installed RunObserver
// hears the pages and why the run ended.
void FetchAllAnswers();

// A run also ends after this many pages in a row that added no row, so that a
// site that never sends the end marker cannot keep the buttons disabled for
// ever. The site itself never serves an answerless page before the end marker;
// only broken pages (counts that disagree) add none, and they come singly.
constexpr int kMaxFruitlessPages = 10;

// A page request that brings nothing back is made again after these waits
// (three tries in all) before the site counts as unreachable.
inline constexpr std::array<std::chrono::milliseconds, 2> kPageRetryWaits{std::chrono::milliseconds(1000),
                                                                         std::chrono::milliseconds(3000)};
