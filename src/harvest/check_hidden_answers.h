#pragma once

// The check: which rows of the list the site no longer lists.

#include <unordered_set>
#include <vector>

#include "run/run_observer.h"
#include "text/gbk_text.h"

// Pages through the site's answer list, as the fetch does and with the same
// tries, without touching the rows; then, only when every page was read,
// writes StatusUnlisted into the status of each row whose answer id the
// site no longer lists. Rows still listed keep their status. Runs to its end
// on the calling thread; a stop ends it without marking anything. The
// installed RunObserver hears it as CheckStarted, its pages, CheckEnded.
void CheckHiddenAnswers();

// The site's answer list as the check reads it: the ids it holds, and how the
// reading ended. Only a whole list says that an answer is no longer listed.
struct ListedAnswers {
  std::unordered_set<Text> ids;
  FetchEnd end = FetchEnd::EndMarker;
  int pageOffset = 0;
  std::vector<LostPage> lost;
  // Every page was read and the end marker reached.
  bool whole = false;
};

// Reads the whole list as the check does (same page reader, tries and end
// rules, over a connection of its own), touching no row and no control. A
// stop ends it. The installed RunObserver hears its pages (FetchPage,
// FetchRequest, FetchRetry, FetchPageLost).
ListedAnswers ReadListedAnswers();
